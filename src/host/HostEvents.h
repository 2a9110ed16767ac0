#pragma once

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <functional>
#include <optional>

namespace parlino::host {

inline constexpr const char kTrayActionEvent[] = "parlino://tray-action";
inline constexpr const char kUpdaterProgressEvent[] = "parlino://updater-progress";

// Host-to-interface events, delivered by name to every listener. Payloads always carry every
// field; an absent value is JSON null.
class HostEvents : public QObject
{
    Q_OBJECT
public:
    using Listener = std::function<void(const QJsonObject&)>;

    explicit HostEvents(QObject* parent = nullptr);

    // Returns an id for unlisten.
    int listen(const QString& event, Listener listener);
    void unlisten(int id);
    void emitEvent(const QString& event, const QJsonObject& payload);

    static QJsonObject trayAction(const QString& kind, std::optional<QString> presence);
    static QJsonObject updaterProgress(const QString& kind, std::optional<QString> version,
                                       std::optional<qint64> contentLength,
                                       std::optional<qint64> chunkLength,
                                       std::optional<qint64> downloadedBytes);

signals:
    void eventEmitted(const QString& event, const QJsonObject& payload);

private:
    struct Entry
    {
        QString event;
        Listener listener;
    };
    QMap<int, Entry> m_listeners; // ordered: listeners hear events in the order they subscribed
    int m_nextId = 1;
};

} // namespace parlino::host
