#include "views/profile/ScrollWatch.h"

#include <QWheelEvent>

namespace parlino::views {

void ScrollWatch::setWindow(QObject* window)
{
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    emit windowChanged();
}

void ScrollWatch::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
}

bool ScrollWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (m_active && watched == m_window && event->type() == QEvent::Wheel)
        emit scrolled(static_cast<QWheelEvent*>(event)->position());
    return false;
}

} // namespace parlino::views
