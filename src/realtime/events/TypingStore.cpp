#include "realtime/events/TypingStore.h"

namespace parlino::realtime {
namespace {

QString userOf(const QJsonObject& entry)
{
    return entry.value(QLatin1String("userId")).toString();
}

} // namespace

QStringList TypingStore::displayNames(const QString& roomId) const
{
    QStringList names;
    for (const QJsonObject& entry : m_typing.value(roomId))
        names.append(entry.value(QLatin1String("displayName")).toString());
    return names;
}

void TypingStore::setTyping(const QString& roomId, const QJsonObject& entry)
{
    QList<QJsonObject>& room = m_typing[roomId];
    const QString userId = userOf(entry);
    for (QJsonObject& existing : room) {
        if (userOf(existing) == userId) {
            if (existing == entry)
                return;
            existing = entry;
            emit typingChanged(roomId);
            return;
        }
    }
    room.append(entry);
    emit typingChanged(roomId);
}

void TypingStore::clearTyping(const QString& roomId, const QString& userId)
{
    auto room = m_typing.find(roomId);
    if (room == m_typing.end())
        return;
    const qsizetype removed =
        room->removeIf([&](const QJsonObject& entry) { return userOf(entry) == userId; });
    if (room->isEmpty())
        m_typing.erase(room);
    if (removed > 0)
        emit typingChanged(roomId);
}

void TypingStore::reset()
{
    const QStringList rooms = m_typing.keys();
    m_typing.clear();
    for (const QString& roomId : rooms)
        emit typingChanged(roomId);
}

} // namespace parlino::realtime
