/*
 * Keeps one heap-allocated single-shot QTimer per key in m_timers. The destructor deletes every
 * timer still pending, so none fires after the owner is gone.
 */
#include "realtime/events/EventTimers.h"

#include <QTimer>

namespace parlino::realtime {

QtEventTimers::QtEventTimers() = default;

QtEventTimers::~QtEventTimers()
{
    for (QTimer* timer : std::as_const(m_timers))
        delete timer;
}

void QtEventTimers::start(const QString& key, int delayMs, std::function<void()> fire)
{
    cancel(key);
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [this, key, timer, fire = std::move(fire)] {
        // Forget the timer before firing: the callback may start the same key again.
        m_timers.remove(key);
        // The timer is still emitting timeout at this point, so it is freed later rather than
        // deleted inside its own slot.
        timer->deleteLater();
        fire();
    });
    m_timers.insert(key, timer);
    timer->start(delayMs);
}

void QtEventTimers::cancel(const QString& key)
{
    delete m_timers.take(key);
}

} // namespace parlino::realtime
