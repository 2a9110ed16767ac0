#pragma once

#include "host/platform/TrayIcon.h"

namespace parlino::host {

// Records what the host asked of the tray; tests click it and choose its quit item.
class FakeTrayIcon : public TrayIcon
{
    Q_OBJECT
public:
    explicit FakeTrayIcon(QObject* parent = nullptr);
    bool install(const QIcon& icon, const QString& tooltip) override;
    bool isInstalled() const override { return m_installed; }
    bool isAvailable() const override { return m_installed && desktopHasTray; }
    QString tooltip() const { return m_tooltip; }
    void click() { emit clicked(); }
    void chooseQuit() { emit quitRequested(); }

    bool failInstall = false;
    // False stands for a desktop without a status area: the icon installs but nobody shows it.
    bool desktopHasTray = true;

private:
    bool m_installed = false;
    QString m_tooltip;
};

} // namespace parlino::host
