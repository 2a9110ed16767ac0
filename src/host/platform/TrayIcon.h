#pragma once

#include <QIcon>
#include <QObject>

namespace parlino::host {

// The tray facility: an icon with a tooltip that reports clicks. The menu comes with the tray
// menu's own piece.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayIcon() override = default;

    // False when the icon could not be built.
    virtual bool install(const QIcon& icon, const QString& tooltip) = 0;
    virtual bool isInstalled() const = 0;

signals:
    void clicked();
};

} // namespace parlino::host
