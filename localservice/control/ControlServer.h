#pragma once

#include "rest/Router.h"

#include <QHttpServer>
#include <QObject>

namespace ls {

class LocalService;

// The test-only control interface on its own loopback port: seed, clock, tokens, injected
// answers, recorded requests and hub events.
class ControlServer : public QObject
{
    Q_OBJECT
public:
    explicit ControlServer(LocalService& service, QObject* parent = nullptr);

    bool listen(quint16 port);
    quint16 port() const { return m_port; }

private:
    LocalService& m_service;
    QHttpServer m_http;
    Router m_router;
    quint16 m_port = 0;
};

} // namespace ls
