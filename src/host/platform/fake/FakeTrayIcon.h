#pragma once

#include "host/platform/TrayIcon.h"

namespace parlino::host {

// Records what the host asked of the tray; tests click it.
class FakeTrayIcon : public TrayIcon
{
    Q_OBJECT
public:
    explicit FakeTrayIcon(QObject* parent = nullptr);
    bool install(const QIcon& icon, const QString& tooltip) override;
    bool isInstalled() const override { return m_installed; }
    QString tooltip() const { return m_tooltip; }
    void click() { emit clicked(); }

    bool failInstall = false;

private:
    bool m_installed = false;
    QString m_tooltip;
};

} // namespace parlino::host
