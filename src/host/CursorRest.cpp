/*
 * Stops the text cursor blinking after a quiet period by setting the application-wide flash time
 * to zero, and brings back the saved platform period on the next input. A single-shot timer
 * triggers rest, and an event filter on the whole application calls wake on each watched input,
 * which restarts the timer.
 */
#include "host/CursorRest.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace parlino::host {

CursorRest::CursorRest(QObject* parent, std::chrono::milliseconds restAfter)
    : QObject(parent)
    , m_flashTime(QGuiApplication::styleHints()->cursorFlashTime())
{
    // Single-shot, so rest runs once per quiet period until wake starts the timer again.
    m_idle.setSingleShot(true);
    m_idle.setInterval(restAfter);
    connect(&m_idle, &QTimer::timeout, this, &CursorRest::rest);
    qApp->installEventFilter(this);
    m_idle.start();
}

CursorRest::~CursorRest()
{
    // Gives back the blink period if the object is destroyed while resting, so the application
    // does not stay without blinking.
    if (m_resting)
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
}

bool CursorRest::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
        wake();
        break;
    default:
        break;
    }
    // Events are only observed here and are passed on unchanged.
    return QObject::eventFilter(watched, event);
}

void CursorRest::wake()
{
    m_idle.start();
    // exchange clears the flag and reports its old value, so the style hints are written only when
    // the cursor was resting.
    if (!std::exchange(m_resting, false))
        return;
    QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
}

void CursorRest::rest()
{
    // A platform that never blinks has nothing to rest.
    if (m_flashTime <= 0 || m_resting)
        return;
    m_resting = true;
    // Zero keeps the cursor drawn, without the timer behind the blink.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

} // namespace parlino::host
