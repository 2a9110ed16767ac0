/*
 * A small in-process event bus. Listeners register a callback under an event name and get an
 * integer id for removing it later. emitEvent calls each listener registered for that name with
 * the payload, then emits eventEmitted. Static helpers build the JSON payloads and write an absent
 * optional as JSON null.
 */
#include "host/HostEvents.h"

namespace parlino::host {

namespace {
template <typename T> QJsonValue orNull(const std::optional<T>& value)
{
    if (!value)
        return QJsonValue::Null;
    // qint64 is converted to double, the form JSON numbers take, so values beyond 2^53 lose
    // precision.
    if constexpr (std::is_same_v<T, qint64>)
        return QJsonValue(static_cast<double>(*value));
    else
        return QJsonValue(*value);
}
} // namespace

HostEvents::HostEvents(QObject* parent)
    : QObject(parent)
{}

int HostEvents::listen(const QString& event, Listener listener)
{
    // Ids only grow, so a stale id kept after unlisten never refers to a newer listener.
    const int id = m_nextId++;
    m_listeners.insert(id, Entry{event, std::move(listener)});
    return id;
}

void HostEvents::unlisten(int id)
{
    // Removing an unknown or already removed id does nothing.
    m_listeners.remove(id);
}

void HostEvents::emitEvent(const QString& event, const QJsonObject& payload)
{
    // A listener may unlisten (itself or others) while we deliver, so walk a snapshot of ids.
    const QList<int> ids = m_listeners.keys();
    for (int id : ids) {
        auto it = m_listeners.constFind(id);
        if (it == m_listeners.constEnd() || it->event != event)
            continue;
        // The callable is copied before the call so it stays alive even if it unlistens itself and
        // destroys the stored entry.
        Listener listener = it->listener;
        listener(payload);
    }
    // The signal fires even when no listener matched.
    emit eventEmitted(event, payload);
}

QJsonObject HostEvents::trayAction(const QString& kind, std::optional<QString> presence)
{
    // For example, trayAction("logout", nullopt) gives {"kind":"logout","presence":null}.
    return {{QStringLiteral("kind"), kind}, {QStringLiteral("presence"), orNull(presence)}};
}

QJsonObject HostEvents::updaterProgress(const QString& kind, std::optional<QString> version,
                                        std::optional<qint64> contentLength,
                                        std::optional<qint64> chunkLength,
                                        std::optional<qint64> downloadedBytes)
{
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("version"), orNull(version)},
            {QStringLiteral("contentLength"), orNull(contentLength)},
            {QStringLiteral("chunkLength"), orNull(chunkLength)},
            {QStringLiteral("downloadedBytes"), orNull(downloadedBytes)}};
}

} // namespace parlino::host
