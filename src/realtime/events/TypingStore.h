#pragma once

// Who is typing where: entries by room id (a channel or a conversation id), one per user.
// Kept here until the realtime store takes the same actions over.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>

namespace parlino::realtime {

class TypingStore : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    const QHash<QString, QList<QJsonObject>>& typing() const { return m_typing; }
    QList<QJsonObject> entries(const QString& roomId) const { return m_typing.value(roomId); }
    // The display names shown under the room, in arrival order.
    QStringList displayNames(const QString& roomId) const;

    // Replaces the user's entry in the room, or adds it.
    void setTyping(const QString& roomId, const QJsonObject& entry);
    void clearTyping(const QString& roomId, const QString& userId);
    void reset();

signals:
    void typingChanged(const QString& roomId);

private:
    QHash<QString, QList<QJsonObject>> m_typing;
};

} // namespace parlino::realtime
