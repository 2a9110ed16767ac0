#pragma once

#include "realtime/signalr/HubConnection.h"
#include "realtime/signalr/HubResult.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <vector>

namespace parlino::realtime {

// The parts of one hub connection HubClient uses. The application's link is the SignalR client;
// tests put a scripted one in its place to decide when each invocation completes.
class HubLink : public QObject
{
    Q_OBJECT

public:
    using State = signalr::HubConnection::State;
    using Handler = signalr::HubConnection::Handler;

    struct Settings
    {
        QUrl url;
        signalr::HubConnection::TokenFactory accessTokenFactory;
        std::vector<int> reconnectDelaysMs;
    };

    using Factory = std::function<std::unique_ptr<HubLink>(const Settings&)>;

    using QObject::QObject;

    virtual State state() const = 0;
    virtual QCoro::Task<signalr::HubResult<QString>> start() = 0;
    // Ends the connection and fails every pending invocation at once.
    virtual void stop() = 0;
    virtual QCoro::Task<signalr::HubResult<QJsonValue>> invoke(QString method,
                                                               QJsonArray arguments) = 0;
    virtual void on(const QString& eventName, Handler handler) = 0;

    // The SignalR client with the protocol's default keep-alive and server time-out.
    static std::unique_ptr<HubLink> signalR(const Settings& settings);

signals:
    void reconnecting(const QString& error);
    void reconnected(const QString& connectionId);
    // Out of reconnection attempts, refused by the server, or stopped while established.
    void closed(const QString& error);
};

} // namespace parlino::realtime
