#pragma once

#include <QHash>
#include <QString>

namespace parlino::realtime {

// Lets one typing signal per room out per interval, however often the user's keystrokes ask.
// Rooms are independent, so switching rooms signals at once. Only signals that went out count:
// a refused attempt does not stretch the window.
class TypingThrottle
{
public:
    static constexpr qint64 kIntervalMs = 2000;

    explicit TypingThrottle(qint64 intervalMs = kIntervalMs)
        : m_intervalMs(intervalMs)
    {}

    // Whether a signal for the room may go out at nowMs (a monotonic reading).
    bool allows(const QString& roomKey, qint64 nowMs) const;
    // Records that a signal for the room went out at nowMs.
    void sent(const QString& roomKey, qint64 nowMs);
    void clear() { m_lastSent.clear(); }

private:
    qint64 m_intervalMs;
    QHash<QString, qint64> m_lastSent;
};

} // namespace parlino::realtime
