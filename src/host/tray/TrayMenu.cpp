#include "host/tray/TrayMenu.h"

#include <QLoggingCategory>
#include <algorithm>
#include <array>

Q_LOGGING_CATEGORY(lcTrayMenu, "parlino.tray")

namespace parlino::host {

namespace {

struct PresenceItem
{
    const char* presence;
    const char* id;
    const char* label;
};

// The interface's presence values and labels, in the menu's order.
constexpr std::array<PresenceItem, 4> kPresenceItems{{
    {"online", kTrayPresenceOnline, "Çevrim içi"},
    {"idle", kTrayPresenceIdle, "Dışarıda"},
    {"dnd", kTrayPresenceDnd, "Meşgul"},
    {"offline", kTrayPresenceOffline, "Çevrim dışı"},
}};

TrayMenuEntry item(const char* id, const char* label, bool enabled = true)
{
    return {TrayMenuEntry::Kind::Item,
            QString::fromLatin1(id),
            QString::fromUtf8(label),
            enabled,
            false,
            {}};
}

} // namespace

QList<TrayMenuEntry> trayMenuEntries()
{
    TrayMenuEntry status{TrayMenuEntry::Kind::Submenu,
                         QString::fromLatin1(kTrayStatusMenu),
                         QStringLiteral("Durum değiştir"),
                         true,
                         false,
                         {}};
    for (const PresenceItem& presence : kPresenceItems)
        status.children.append({TrayMenuEntry::Kind::CheckItem,
                                QString::fromLatin1(presence.id),
                                QString::fromUtf8(presence.label),
                                true,
                                QLatin1String(presence.id) == QLatin1String(kTrayPresenceOnline),
                                {}});
    return {
        item(kTrayShow, "Parlino'i Göster"),
        status,
        {TrayMenuEntry::Kind::Separator, {}, {}, true, false, {}},
        item(kTrayLogout, "Çıkış yap", false),
        item(kTrayQuit, "Uygulamayı kapat"),
    };
}

QString presenceOfTrayItem(const QString& id)
{
    for (const PresenceItem& presence : kPresenceItems) {
        if (id == QLatin1String(presence.id))
            return QString::fromLatin1(presence.presence);
    }
    return {};
}

TrayMenuState::TrayMenuState(TrayIcon& tray)
    : statusMenu(tray, QString::fromLatin1(kTrayStatusMenu))
    , logout(tray, QString::fromLatin1(kTrayLogout))
    , online(tray, QString::fromLatin1(kTrayPresenceOnline))
    , idle(tray, QString::fromLatin1(kTrayPresenceIdle))
    , dnd(tray, QString::fromLatin1(kTrayPresenceDnd))
    , offline(tray, QString::fromLatin1(kTrayPresenceOffline))
{}

bool TrayMenuState::set_presence(const QString& presence) const
{
    const std::array<std::pair<const char*, const TrayMenuElement*>, 4> items{{
        {"online", &online},
        {"idle", &idle},
        {"dnd", &dnd},
        {"offline", &offline},
    }};
    const bool known = std::any_of(items.begin(), items.end(), [&](const auto& entry) {
        return presence == QLatin1String(entry.first);
    });
    if (!known)
        qCWarning(lcTrayMenu).noquote()
            << QStringLiteral("unknown presence preference received: \"%1\"").arg(presence);
    const QString marked = known ? presence : QStringLiteral("online");
    for (const auto& [value, element] : items) {
        if (!element->setChecked(marked == QLatin1String(value)))
            return false;
    }
    return true;
}

std::unique_ptr<TrayMenuState> setup_tray(TrayIcon& tray, const QIcon& icon, const QString& tooltip)
{
    auto state = std::make_unique<TrayMenuState>(tray);
    if (!tray.install(icon, tooltip, trayMenuEntries()))
        return nullptr;
    return state;
}

CommandResult sync_tray_menu_state(const TrayMenuState& state, bool isAuthenticated,
                                   const QString& presencePreference)
{
    if (!state.statusMenu.setEnabled(isAuthenticated) ||
        !state.logout.setEnabled(isAuthenticated) || !state.set_presence(presencePreference))
        return CommandResult::reject(QString::fromUtf8(kTrayMenuSyncFailed));
    return CommandResult::resolve();
}

} // namespace parlino::host
