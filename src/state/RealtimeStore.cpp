#include "state/RealtimeStore.h"

#include <QVariantList>
#include <algorithm>

namespace parlino::state {

namespace {

const QString kUserId = QStringLiteral("userId");

bool isStatus(const QString& status)
{
    return status == RealtimeStore::kDisconnected || status == RealtimeStore::kConnecting ||
           status == RealtimeStore::kConnected || status == RealtimeStore::kError;
}

} // namespace

RealtimeStore::RealtimeStore(QObject* parent)
    : QObject(parent)
{}

bool RealtimeStore::setStatus(const QString& status)
{
    if (!isStatus(status))
        return false;
    if (status != kConnecting)
        setReconnecting(false);
    if (m_status != status) {
        m_status = status;
        emit statusChanged();
    }
    return true;
}

void RealtimeStore::setReconnecting(bool reconnecting)
{
    if (m_reconnecting == reconnecting)
        return;
    m_reconnecting = reconnecting;
    emit reconnectingChanged();
}

void RealtimeStore::setLatency(std::optional<int> milliseconds)
{
    if (milliseconds)
        milliseconds = std::max(0, *milliseconds);
    if (m_latencyMs == milliseconds)
        return;
    m_latencyMs = milliseconds;
    emit latencyMsChanged();
}

bool RealtimeStore::setTyping(const QString& roomId, const QJsonObject& entry)
{
    const QString userId = entry.value(kUserId).toString();
    if (roomId.isEmpty() || userId.isEmpty())
        return false;
    QList<QJsonObject>& entries = m_typing[roomId];
    entries.removeIf([&](const QJsonObject& e) { return e.value(kUserId).toString() == userId; });
    entries.append(entry);
    emitTyping(roomId);
    return true;
}

QStringList RealtimeStore::displayNames(const QString& roomId) const
{
    QStringList names;
    for (const QJsonObject& entry : m_typing.value(roomId))
        names.append(entry.value(QLatin1String("displayName")).toString());
    return names;
}

void RealtimeStore::emitTyping(const QString& roomId)
{
    emit typingChanged();
    emit roomTypingChanged(roomId);
}

void RealtimeStore::clearTyping(const QString& roomId, const QString& userId)
{
    auto it = m_typing.find(roomId);
    if (it == m_typing.end())
        return;
    const auto removed =
        it->removeIf([&](const QJsonObject& e) { return e.value(kUserId).toString() == userId; });
    if (it->isEmpty())
        m_typing.erase(it);
    if (removed > 0)
        emitTyping(roomId);
}

void RealtimeStore::reset()
{
    setStatus(kDisconnected.toString());
    setReconnecting(false);
    setLatency(std::nullopt);
    const QStringList rooms = m_typing.keys();
    m_typing.clear();
    for (const QString& roomId : rooms)
        emitTyping(roomId);
}

QVariantList RealtimeStore::typingEntries(const QString& roomId) const
{
    QVariantList out;
    for (const QJsonObject& entry : m_typing.value(roomId))
        out.append(entry.toVariantMap());
    return out;
}

QVariant RealtimeStore::latencyMsValue() const
{
    return m_latencyMs ? QVariant(*m_latencyMs) : QVariant::fromValue(nullptr);
}

QVariantMap RealtimeStore::typingMap() const
{
    QVariantMap out;
    for (auto it = m_typing.cbegin(); it != m_typing.cend(); ++it)
        out.insert(it.key(), typingEntries(it.key()));
    return out;
}

} // namespace parlino::state
