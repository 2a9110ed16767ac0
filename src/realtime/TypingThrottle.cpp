#include "realtime/TypingThrottle.h"

namespace parlino::realtime {

bool TypingThrottle::allows(const QString& roomKey, qint64 nowMs) const
{
    const auto it = m_lastSent.constFind(roomKey);
    return it == m_lastSent.cend() || nowMs - *it >= m_intervalMs;
}

void TypingThrottle::sent(const QString& roomKey, qint64 nowMs)
{
    // Rooms whose window has passed are forgotten, so the table stays as small as the rooms the
    // user is typing in right now.
    m_lastSent.removeIf([&](QHash<QString, qint64>::iterator entry) {
        return nowMs - entry.value() >= m_intervalMs;
    });
    m_lastSent.insert(roomKey, nowMs);
}

} // namespace parlino::realtime
