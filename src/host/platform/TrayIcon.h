#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

namespace parlino::host {

// One element of the tray's menu as the host describes it; the platform builds it as given.
struct TrayMenuEntry
{
    enum class Kind { Item, CheckItem, Submenu, Separator };

    Kind kind = Kind::Item;
    // Chosen items report it; it also names the element for later updates. Separators have none.
    QString id;
    QString label;
    bool enabled = true;
    bool checked = false;
    QList<TrayMenuEntry> children; // a submenu's items
};

// The tray facility: an icon with a tooltip and a menu that reports clicks and chosen items.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayIcon() override = default;

    // Builds the menu, then the icon. False when either could not be built.
    virtual bool install(const QIcon& icon, const QString& tooltip,
                         const QList<TrayMenuEntry>& menu) = 0;
    virtual bool isInstalled() const = 0;
    // Installed and shown by the desktop right now. Many desktops have no tray; without one the
    // tray cannot bring a hidden window back.
    virtual bool isAvailable() const = 0;

    // Update one element built by install; false when there is no element with that id.
    virtual bool setEnabled(const QString& id, bool enabled) = 0;
    virtual bool setChecked(const QString& id, bool checked) = 0;

signals:
    // A primary-button click on the icon, once released; double clicks and other buttons are not
    // reported.
    void clicked();
    void itemChosen(const QString& id);
};

} // namespace parlino::host
