#pragma once

#include "host/platform/TrayIcon.h"

#include <QSet>
#include <optional>

namespace parlino::host {

// Records what the host asked of the tray; tests click it and choose its items the way a user
// can: a disabled item, or one inside a disabled submenu, cannot be chosen.
class FakeTrayIcon : public TrayIcon
{
    Q_OBJECT
public:
    explicit FakeTrayIcon(QObject* parent = nullptr);
    bool install(const QIcon& icon, const QString& tooltip,
                 const QList<TrayMenuEntry>& menu) override;
    bool isInstalled() const override { return m_installed; }
    bool isAvailable() const override { return m_installed && desktopHasTray; }
    bool setEnabled(const QString& id, bool enabled) override;
    bool setChecked(const QString& id, bool checked) override;

    QString tooltip() const { return m_tooltip; }
    // The menu as it stands now.
    const QList<TrayMenuEntry>& menu() const { return m_menu; }
    std::optional<TrayMenuEntry> entry(const QString& id) const;
    // Whether a user could choose the item now.
    bool canChoose(const QString& id) const;
    // Chooses the item when a user could; gives whether it was chosen.
    bool choose(const QString& id);
    void click() { emit clicked(); }

    bool failInstall = false;
    // False stands for a desktop without a status area: the icon installs but nobody shows it.
    bool desktopHasTray = true;
    // Elements whose updates fail.
    QSet<QString> failingUpdates;

private:
    TrayMenuEntry* find(const QString& id);

    bool m_installed = false;
    QString m_tooltip;
    QList<TrayMenuEntry> m_menu;
};

} // namespace parlino::host
