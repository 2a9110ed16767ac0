#pragma once

#include "host/ContentPolicy.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlNetworkAccessManagerFactory>

class QQmlEngine;

namespace parlino::host {

// A finished reply carrying a compiled-in asset (the asset: scheme) or a refusal.
class LocalReply : public QNetworkReply
{
    Q_OBJECT
public:
    LocalReply(const QNetworkRequest& request, QObject* parent);
    void finishWith(QByteArray body, const QByteArray& mimeType, const QString& policyHeader);
    void failWith(NetworkError error, const QString& message);

    void abort() override {}
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    QByteArray m_body;
    qint64 m_offset = 0;
};

// Every network load the views make passes here: assets are served from the store, anything the
// policy refuses never reaches the network.
class PolicyNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    PolicyNetworkAccessManager(ContentPolicy policy, QObject* parent = nullptr);
    int refusedCount() const { return m_refused; }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    ContentPolicy m_policy;
    int m_refused = 0;
};

class PolicyNetworkAccessManagerFactory : public QQmlNetworkAccessManagerFactory
{
public:
    explicit PolicyNetworkAccessManagerFactory(ContentPolicy policy);
    QNetworkAccessManager* create(QObject* parent) override;

private:
    ContentPolicy m_policy;
};

// Refuses code from anywhere but our own resources and Qt's modules, and media URLs the policy
// does not allow, before the engine starts loading them.
class PolicyUrlInterceptor : public QQmlAbstractUrlInterceptor
{
public:
    explicit PolicyUrlInterceptor(ContentPolicy policy);
    QUrl intercept(const QUrl& url, DataType type) override;

private:
    ContentPolicy m_policy;
};

// Installs the policy on an engine: the interceptor and the network factory. The engine keeps
// using them for its lifetime; the returned holders are owned by the engine.
void installContentPolicy(QQmlEngine& engine, const ContentPolicy& policy);

} // namespace parlino::host
