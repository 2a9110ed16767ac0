#include "realtime/HubLink.h"

namespace parlino::realtime {

namespace {

class SignalRHubLink final : public HubLink
{
public:
    explicit SignalRHubLink(const Settings& settings)
        : m_connection(settings.url, options(settings))
    {
        connect(&m_connection, &signalr::HubConnection::reconnecting, this, &HubLink::reconnecting);
        connect(&m_connection, &signalr::HubConnection::reconnected, this, &HubLink::reconnected);
        connect(&m_connection, &signalr::HubConnection::closed, this, &HubLink::closed);
    }

    State state() const override { return m_connection.state(); }
    QCoro::Task<signalr::HubResult<QString>> start() override { return m_connection.start(); }
    void stop() override { m_connection.stop(); }
    QCoro::Task<signalr::HubResult<QJsonValue>> invoke(QString method,
                                                       QJsonArray arguments) override
    {
        return m_connection.invoke(std::move(method), std::move(arguments));
    }
    void on(const QString& eventName, Handler handler) override
    {
        m_connection.on(eventName, std::move(handler));
    }

private:
    static signalr::HubConnection::Options options(const Settings& settings)
    {
        signalr::HubConnection::Options o;
        o.accessTokenFactory = settings.accessTokenFactory;
        o.reconnectDelaysMs = settings.reconnectDelaysMs;
        return o;
    }

    signalr::HubConnection m_connection;
};

} // namespace

std::unique_ptr<HubLink> HubLink::signalR(const Settings& settings)
{
    return std::make_unique<SignalRHubLink>(settings);
}

} // namespace parlino::realtime
