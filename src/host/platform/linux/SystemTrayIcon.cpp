#include "host/platform/linux/SystemTrayIcon.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTray, "parlino.tray")

namespace parlino::host {

SystemTrayIcon::SystemTrayIcon(QObject* parent)
    : TrayIcon(parent)
{}

void SystemTrayIcon::build(QMenu& into, const QList<TrayMenuEntry>& entries)
{
    using Kind = TrayMenuEntry::Kind;
    for (const TrayMenuEntry& entry : entries) {
        QAction* action = nullptr;
        switch (entry.kind) {
        case Kind::Separator:
            into.addSeparator();
            continue;
        case Kind::Submenu: {
            QMenu* submenu = into.addMenu(entry.label);
            build(*submenu, entry.children);
            action = submenu->menuAction();
            break;
        }
        case Kind::Item:
        case Kind::CheckItem:
            action = into.addAction(entry.label);
            action->setCheckable(entry.kind == Kind::CheckItem);
            action->setChecked(entry.checked);
            // Qt reads "&" in a label as a mnemonic; none of ours has one.
            connect(action, &QAction::triggered, this,
                    [this, id = entry.id] { emit itemChosen(id); });
            break;
        }
        action->setObjectName(entry.id);
        action->setEnabled(entry.enabled);
        m_actions.insert(entry.id, action);
    }
}

bool SystemTrayIcon::install(const QIcon& icon, const QString& tooltip,
                             const QList<TrayMenuEntry>& menu)
{
    if (icon.isNull())
        return false;
    m_menu = std::make_unique<QMenu>();
    build(*m_menu, menu);

    m_icon = std::make_unique<QSystemTrayIcon>(icon);
    m_icon->setToolTip(tooltip);
    // The menu opens on the secondary click only; a primary click is ours.
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    emit clicked();
            });
    // Shown even without a status area: Qt adds the icon once one appears.
    m_icon->show();
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCInfo(lcTray) << "[app] no system tray on this desktop";
    return true;
}

bool SystemTrayIcon::isAvailable() const
{
    // Asked each time: a status area may come or go while the client runs.
    return m_icon && QSystemTrayIcon::isSystemTrayAvailable();
}

bool SystemTrayIcon::setEnabled(const QString& id, bool enabled)
{
    QAction* action = m_actions.value(id);
    if (!action)
        return false;
    action->setEnabled(enabled);
    return true;
}

bool SystemTrayIcon::setChecked(const QString& id, bool checked)
{
    QAction* action = m_actions.value(id);
    if (!action || !action->isCheckable())
        return false;
    action->setChecked(checked);
    return true;
}

} // namespace parlino::host
