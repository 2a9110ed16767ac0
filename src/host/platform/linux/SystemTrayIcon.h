#pragma once

#include "host/platform/TrayIcon.h"

#include <QSystemTrayIcon>
#include <memory>

namespace parlino::host {

class SystemTrayIcon : public TrayIcon
{
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject* parent = nullptr);
    bool install(const QIcon& icon, const QString& tooltip) override;
    bool isInstalled() const override { return m_icon != nullptr; }

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

} // namespace parlino::host
