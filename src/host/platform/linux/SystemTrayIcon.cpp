#include "host/platform/linux/SystemTrayIcon.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTray, "parlino.tray")

namespace parlino::host {

SystemTrayIcon::SystemTrayIcon(QObject* parent)
    : TrayIcon(parent)
{}

bool SystemTrayIcon::install(const QIcon& icon, const QString& tooltip)
{
    if (icon.isNull())
        return false;
    m_icon = std::make_unique<QSystemTrayIcon>(icon);
    m_icon->setToolTip(tooltip);
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    emit clicked();
            });
    // Desktops without a status area still run the client; the window stays reachable.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCInfo(lcTray) << "[app] no system tray on this desktop";
    else
        m_icon->show();
    return true;
}

} // namespace parlino::host
