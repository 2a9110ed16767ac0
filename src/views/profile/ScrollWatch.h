#pragma once

// Tells a floating card that the window scrolled somewhere: a popout or a menu beside its anchor
// closes when what it points at moves.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class ScrollWatch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The window (any object that receives its wheel events).
    Q_PROPERTY(QObject* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    using QObject::QObject;

    QObject* window() const { return m_window; }
    void setWindow(QObject* window);
    bool active() const { return m_active; }
    void setActive(bool active);

signals:
    void windowChanged();
    void activeChanged();
    // A wheel turned over the window, at this point in window coordinates.
    void scrolled(QPointF position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QObject> m_window;
    bool m_active = false;
};

} // namespace parlino::views
