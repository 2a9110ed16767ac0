#pragma once

#include <QIcon>
#include <QObject>

namespace parlino::host {

// The tray facility: an icon with a tooltip that reports clicks and offers quitting. The rest of
// the menu comes with the tray menu's own piece.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayIcon() override = default;

    // False when the icon could not be built.
    virtual bool install(const QIcon& icon, const QString& tooltip) = 0;
    virtual bool isInstalled() const = 0;
    // Installed and shown by the desktop right now. Many desktops have no tray; without one the
    // tray cannot bring a hidden window back.
    virtual bool isAvailable() const = 0;

signals:
    void clicked();
    void quitRequested();
};

} // namespace parlino::host
