#pragma once

// What the realtime connection looks like to the views: its status, the last ping round trip and
// who is typing where.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::state {

class RealtimeStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RealtimeStore is created once by the application")
    // "disconnected", "connecting", "connected" or "error".
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    // True while a lost connection is being re-established (status is then "connecting").
    Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY reconnectingChanged)
    // Milliseconds, or null before the first answer and whenever the connection is not usable.
    Q_PROPERTY(QVariant latencyMs READ latencyMsValue NOTIFY latencyMsChanged)
    // Room id (channel or conversation id) -> list of typing entries.
    Q_PROPERTY(QVariantMap typing READ typingMap NOTIFY typingChanged)

public:
    static constexpr QStringView kDisconnected = u"disconnected";
    static constexpr QStringView kConnecting = u"connecting";
    static constexpr QStringView kConnected = u"connected";
    static constexpr QStringView kError = u"error";

    explicit RealtimeStore(QObject* parent = nullptr);

    QString status() const { return m_status; }
    bool reconnecting() const { return m_reconnecting; }
    std::optional<int> latencyMs() const { return m_latencyMs; }
    const QHash<QString, QList<QJsonObject>>& typing() const { return m_typing; }
    QList<QJsonObject> typingIn(const QString& roomId) const { return m_typing.value(roomId); }
    // The display names shown under the room, in arrival order.
    QStringList displayNames(const QString& roomId) const;

    // Refuses anything but the four statuses; leaving "connecting" also ends "reconnecting".
    bool setStatus(const QString& status);
    void setReconnecting(bool reconnecting);
    // Negative readings are stored as 0.
    void setLatency(std::optional<int> milliseconds);
    // Replaces the entry with the same userId in that room, or appends it. Entries without a
    // userId are refused.
    bool setTyping(const QString& roomId, const QJsonObject& entry);
    void clearTyping(const QString& roomId, const QString& userId);
    void reset();

    // For views: the entries of one room as plain maps.
    Q_INVOKABLE QVariantList typingEntries(const QString& roomId) const;

signals:
    void statusChanged();
    void reconnectingChanged();
    void latencyMsChanged();
    void typingChanged();
    void roomTypingChanged(const QString& roomId);

private:
    QVariant latencyMsValue() const;
    void emitTyping(const QString& roomId);
    QVariantMap typingMap() const;

    QString m_status = kDisconnected.toString();
    bool m_reconnecting = false;
    std::optional<int> m_latencyMs;
    QHash<QString, QList<QJsonObject>> m_typing;
};

} // namespace parlino::state
