#pragma once

#include "hub/HubBackend.h"

#include <QJsonArray>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

class QHttpServer;
class QWebSocket;

namespace ls {

// The realtime hub at /hubs/chat: the JSON hub protocol over WebSocket, with groups.
class HubServer : public QObject
{
    Q_OBJECT
public:
    explicit HubServer(HubBackend& backend, QObject* parent = nullptr);
    ~HubServer() override;

    // Registers the negotiate route and takes the WebSocket upgrades for /hubs/chat.
    void attach(QHttpServer& server);
    // Upgrades for other paths go here instead of being refused: the HTTP server hands every
    // WebSocket of the port to one place.
    void setOtherSocketHandler(std::function<void(std::unique_ptr<QWebSocket>)> handler);

    void addToGroup(const QString& connectionId, const QString& group);
    void removeFromGroup(const QString& connectionId, const QString& group);
    bool isInGroup(const QString& connectionId, const QString& group) const;

    // Server-to-client invocations (events) by target.
    void sendToGroup(const QString& group, const QString& event, const QJsonArray& arguments);
    void sendToUser(const QString& userId, const QString& event, const QJsonArray& arguments);
    void sendToConnection(const QString& connectionId, const QString& event,
                          const QJsonArray& arguments);
    void sendToAll(const QString& event, const QJsonArray& arguments);

    // For tests: close every connection without a close message, as a network drop would.
    void dropAllConnections();
    QStringList connectionsOf(const QString& userId) const;
    int connectionCount() const;
    // For tests: the keep-alive ping period, how long a client may stay silent, and how long a
    // negotiated connection token stays usable (15 s, 30 s and 30 s unless changed). Applies to
    // connections and tokens made afterwards.
    void setTimingForTests(std::chrono::milliseconds keepAlive,
                           std::chrono::milliseconds clientTimeout,
                           std::chrono::milliseconds negotiationLifetime);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ls
