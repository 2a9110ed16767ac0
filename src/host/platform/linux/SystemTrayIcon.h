#pragma once

#include "host/platform/TrayIcon.h"

#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

namespace parlino::host {

// Qt's tray icon; on Linux desktops it is published as a status notifier item with its menu
// exported over D-Bus, or drawn in an XEmbed tray where there is one.
class SystemTrayIcon : public TrayIcon
{
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject* parent = nullptr);
    bool install(const QIcon& icon, const QString& tooltip,
                 const QList<TrayMenuEntry>& menu) override;
    bool isInstalled() const override { return m_icon != nullptr; }
    bool isAvailable() const override;
    bool setEnabled(const QString& id, bool enabled) override;
    bool setChecked(const QString& id, bool checked) override;

    QMenu* menu() const { return m_menu.get(); }

private:
    void build(QMenu& into, const QList<TrayMenuEntry>& entries);

    // The icon does not own its menu; declared first so it outlives the icon.
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    // Every element with an id; a submenu by its menu action. Owned by the menus.
    QHash<QString, QPointer<QAction>> m_actions;
};

} // namespace parlino::host
