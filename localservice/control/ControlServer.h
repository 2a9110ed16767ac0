#pragma once

#include "rest/Router.h"

#include <QHttpServer>
#include <QObject>

namespace ls {

class LocalService;
class RtcServer;

// The test-only control interface on its own loopback port: seed, clock, tokens, injected
// answers, recorded requests, hub events and the media server.
class ControlServer : public QObject
{
    Q_OBJECT
public:
    explicit ControlServer(LocalService& service, QObject* parent = nullptr);

    bool listen(quint16 port);
    quint16 port() const { return m_port; }
    // The media server the /control/rtc requests steer; none until set.
    void setRtcServer(RtcServer* rtc) { m_rtc = rtc; }

private:
    LocalService& m_service;
    QHttpServer m_http;
    Router m_router;
    quint16 m_port = 0;
    RtcServer* m_rtc = nullptr;
};

} // namespace ls
