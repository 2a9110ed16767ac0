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
    m_menu = std::make_unique<QMenu>();
    QAction* quit = m_menu->addAction(QStringLiteral("Uygulamayı kapat"));
    quit->setObjectName(QStringLiteral("quit"));
    connect(quit, &QAction::triggered, this, &TrayIcon::quitRequested);

    m_icon = std::make_unique<QSystemTrayIcon>(icon);
    m_icon->setToolTip(tooltip);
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

} // namespace parlino::host
