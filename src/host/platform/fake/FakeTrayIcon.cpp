#include "host/platform/fake/FakeTrayIcon.h"

namespace parlino::host {

namespace {

using Kind = TrayMenuEntry::Kind;

template <typename Entries, typename Visit> bool walk(Entries& entries, bool reachable, Visit visit)
{
    for (auto& entry : entries) {
        const bool here = reachable && entry.enabled;
        if (visit(entry, here) || walk(entry.children, here, visit))
            return true;
    }
    return false;
}

} // namespace

FakeTrayIcon::FakeTrayIcon(QObject* parent)
    : TrayIcon(parent)
{}

bool FakeTrayIcon::install(const QIcon& icon, const QString& tooltip,
                           const QList<TrayMenuEntry>& menu)
{
    if (failInstall || icon.isNull())
        return false;
    m_installed = true;
    m_tooltip = tooltip;
    m_menu = menu;
    return true;
}

TrayMenuEntry* FakeTrayIcon::find(const QString& id)
{
    TrayMenuEntry* found = nullptr;
    walk(m_menu, true, [&](TrayMenuEntry& entry, bool) {
        if (entry.kind != Kind::Separator && entry.id == id)
            found = &entry;
        return found != nullptr;
    });
    return found;
}

std::optional<TrayMenuEntry> FakeTrayIcon::entry(const QString& id) const
{
    if (const TrayMenuEntry* found = const_cast<FakeTrayIcon*>(this)->find(id))
        return *found;
    return std::nullopt;
}

bool FakeTrayIcon::setEnabled(const QString& id, bool enabled)
{
    TrayMenuEntry* found = failingUpdates.contains(id) ? nullptr : find(id);
    if (found)
        found->enabled = enabled;
    return found != nullptr;
}

bool FakeTrayIcon::setChecked(const QString& id, bool checked)
{
    TrayMenuEntry* found = failingUpdates.contains(id) ? nullptr : find(id);
    if (!found || found->kind != Kind::CheckItem)
        return false;
    found->checked = checked;
    return true;
}

bool FakeTrayIcon::canChoose(const QString& id) const
{
    return walk(m_menu, m_installed, [&](const TrayMenuEntry& entry, bool reachable) {
        return reachable && entry.id == id &&
               (entry.kind == Kind::Item || entry.kind == Kind::CheckItem);
    });
}

bool FakeTrayIcon::choose(const QString& id)
{
    if (!canChoose(id))
        return false;
    // A real menu flips a check item as it is chosen; the host sets the marks again after.
    if (TrayMenuEntry* chosen = find(id); chosen->kind == Kind::CheckItem)
        chosen->checked = !chosen->checked;
    emit itemChosen(id);
    return true;
}

} // namespace parlino::host
