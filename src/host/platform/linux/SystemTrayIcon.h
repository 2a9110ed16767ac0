#pragma once

#include "host/platform/TrayIcon.h"

#include <QMenu>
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
    bool isAvailable() const override;

private:
    // The icon does not own its menu; declared first so it outlives the icon.
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

} // namespace parlino::host
