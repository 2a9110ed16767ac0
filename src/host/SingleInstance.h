#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace parlino::host {

// One running client per user: a later start hands its arguments to the running one over a local
// socket only this user can reach, then exits.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // The default key is per user and per application identifier.
    explicit SingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);

    static QString defaultServerName();

    // True when this process is now the running instance; false after the arguments were handed
    // to the one already running.
    bool claim(const QStringList& arguments);
    // Stops listening, so that a freshly installed version can claim the socket; `reclaim` takes
    // it back when that version failed.
    void release();
    void reclaim();

signals:
    void argumentsReceived(const QStringList& arguments);

private:
    bool handOver(const QStringList& arguments);
    void readClient(class QLocalSocket* socket);

    QString m_serverName;
    QLocalServer m_server;
};

} // namespace parlino::host
