#pragma once

#include "core/Core.h"
#include "rest/BodyStream.h"
#include "rest/DemoSeed.h"
#include "rest/Router.h"
#include "updates/UpdateFeed.h"

#include <QHttpServer>
#include <QJsonArray>
#include <QObject>
#include <memory>

class QHttpServerRequest;
class QHttpServerResponder;

namespace ls {

// Writes a whole answer with its length.
void writeHttpReply(QHttpServerResponder& responder, const Reply& reply);

// An injected answer or delay for requests to one path (tests only).
struct Injection
{
    QString method;  // empty: any
    QString path;    // exact path, or a prefix ending in '*'
    int status = 0;  // 0: answer normally after the delay
    QJsonValue body; // an object or an array to answer with; none or {}: an error body
    int delayMs = 0;
    int remaining = -1; // -1: until cleared
    QString location;   // Location header of the answer (redirects)
    BodyFaults faults;  // cut or stall the body of the answer
};

// The service on loopback: REST under /api, storage, the update feed; the hub attaches itself
// to http().
class LocalService : public QObject
{
    Q_OBJECT
public:
    explicit LocalService(ServiceOptions options, QObject* parent = nullptr);
    ~LocalService() override;

    // Binds 127.0.0.1:port (0 picks a free port); false when the port is taken.
    bool listen(quint16 port);
    quint16 port() const { return m_port; }
    // The same service over https on 127.0.0.1:port with a self-signed certificate made now
    // (local storage as developers run it); false with the reason when it cannot start.
    bool listenTls(quint16 port, QString* error);
    quint16 tlsPort() const { return m_tlsPort; }
    QHttpServer& http() { return m_http; }
    // Routes over https once listenTls() succeeded.
    QHttpServer& https() { return m_https; }
    Core& core() { return m_core; }
    UpdateFeed& updates() { return m_updates; }
    // Every REST operation as method and pattern under /api.
    QList<QPair<QString, QString>> apiOperations() const { return m_api.operations(); }

    // Seeds: "demo" or "empty"; a fixture is a state snapshot.
    bool seed(const QString& name, QString* error = nullptr);
    bool seedFixture(const QJsonObject& fixture, QString* error = nullptr);
    const DemoAccount& demoAccount() const { return m_demo; }

    void addInjection(const Injection& injection) { m_injections.push_back(injection); }
    void clearInjections() { m_injections.clear(); }
    QJsonArray recordedRequests() const { return m_recorded; }
    void clearRecordedRequests() { m_recorded = {}; }
    void setRecording(bool on) { m_recording = on; }

    bool loadState(QString* error);
    void saveState();

private:
    void handle(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    void respond(QHttpServerResponder&& responder, const Reply& reply, const BodyFaults& faults);
    Reply answer(const QString& path, Request& request);
    void record(const Request& request);

    Core m_core;
    QHttpServer m_http;
    QHttpServer m_https;
    Router m_api;
    Router m_raw;
    UpdateFeed m_updates;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    std::vector<Injection> m_injections;
    QJsonArray m_recorded;
    bool m_recording = true;
    bool m_saveQueued = false;
    DemoAccount m_demo;
};

} // namespace ls
