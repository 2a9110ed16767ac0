#pragma once

#include <QJsonDocument>
#include <QJsonValue>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

namespace parlino::test {

struct ControlAnswer
{
    int status = 0;
    QJsonValue json;
};

// The real local service, started as its own process on free loopback ports for one test (or
// one suite), a snapshot or a benchmark. Integration tests talk to it over HTTP and the hub like
// the client does, and steer it through its control interface.
class LocalServiceProcess
{
public:
    struct Options
    {
        QString seed = QStringLiteral("demo"); // "demo" or "empty"
        int tokenLifetimeSeconds = 900;
        // Further options, e.g. the update feed's key and folder.
        QStringList extraArguments;
        // Also serve over https with a self-signed certificate (see tlsOrigin()).
        bool tls = false;
        // With tls, the media server there too: voice joins hand out its wss address.
        bool mediaTls = false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        int startTimeoutMs = 15000;
    };

    LocalServiceProcess();
    explicit LocalServiceProcess(Options options);
    ~LocalServiceProcess();
    LocalServiceProcess(const LocalServiceProcess&) = delete;
    LocalServiceProcess& operator=(const LocalServiceProcess&) = delete;

    bool isRunning() const { return m_port != 0; }
    QString origin() const; // http://127.0.0.1:<port>
    quint16 port() const { return m_port; }
    QString tlsOrigin() const; // https://127.0.0.1:<tls port>, when started with tls
    quint16 tlsPort() const { return m_tlsPort; }
    QString demoIdentifier() const { return m_demoIdentifier; }
    QString demoPassword() const { return m_demoPassword; }
    QString startupLog() const { return m_log; }
    // The service's own process, for measuring it apart from its clients.
    qint64 processId() const;
    QUrl url(const QString& path) const;
    QUrl controlUrl(const QString& path) const;
    // The exit code of a start that was refused, after its last words joined the log.
    int refusal();

    // Synchronous calls to the control interface (waits on a local event loop).
    ControlAnswer control(const QByteArray& method, const QString& path,
                          const QJsonValue& body = QJsonValue::Undefined);
    // Synchronous call to the service itself, for setting up state as another user would.
    ControlAnswer service(const QByteArray& method, const QString& path,
                          const QJsonValue& body = QJsonValue::Undefined,
                          const QString& bearer = {});

private:
    ControlAnswer call(quint16 port, const QByteArray& method, const QString& path,
                       const QJsonValue& body, const QString& bearer);

    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    quint16 m_controlPort = 0;
    quint16 m_tlsPort = 0;
    QString m_demoIdentifier;
    QString m_demoPassword;
    QString m_log;
};

} // namespace parlino::test
