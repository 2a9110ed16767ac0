#pragma once

#include "TestUtil.h"
#include "core/Realtime.h"
#include "rest/LocalService.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>
#include <vector>

namespace parlino::test {

struct HttpResult
{
    int status = 0;
    QByteArray raw;
    QJsonValue json;

    QJsonObject object() const { return json.toObject(); }
    QJsonArray array() const { return json.toArray(); }
    QString code() const { return object().value("code").toString(); }
};

// Every user is "connected" with one connection, and every event is kept for inspection.
class RecordingRealtime : public ls::Realtime
{
public:
    struct Event
    {
        QString target;
        QString name;
        QJsonArray arguments;
    };
    std::vector<Event> events;

    void addToGroup(const QString&, const QString&) override {}
    void removeFromGroup(const QString&, const QString&) override {}
    void sendToGroup(const QString& group, const QString& event, const QJsonArray& args) override
    {
        events.push_back({"group:" + group, event, args});
    }
    void sendToUser(const QString& userId, const QString& event, const QJsonArray& args) override
    {
        events.push_back({"user:" + userId, event, args});
    }
    void sendToAll(const QString& event, const QJsonArray& args) override
    {
        events.push_back({"all", event, args});
    }
    void dropAllConnections() override {}
    QStringList connectionsOf(const QString& userId) const override
    {
        return {"connection-" + userId};
    }
    int count(const QString& target, const QString& name) const
    {
        return int(std::count_if(events.begin(), events.end(), [&](const Event& e) {
            return e.target == target && e.name == name;
        }));
    }
};

// Talks HTTP to a service on loopback and waits for each answer.
class ServiceClient
{
public:
    explicit ServiceClient(quint16 port)
        : m_base(QStringLiteral("http://127.0.0.1:%1").arg(port))
    {}

    HttpResult send(const QByteArray& method, const QString& path, const QByteArray& body = {},
                    const QString& token = {}, const QByteArray& contentType = "application/json")
    {
        QNetworkRequest request(QUrl(path.startsWith("http") ? path : m_base + path));
        if (!contentType.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        QNetworkReply* reply = m_network.sendCustomRequest(request, method, body);
        return finish(reply);
    }

    HttpResult json(const QByteArray& method, const QString& path, const QJsonObject& body,
                    const QString& token = {})
    {
        return send(method, path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
    }

    HttpResult get(const QString& path, const QString& token = {})
    {
        return send("GET", path, {}, token, {});
    }

    // A presigned form upload: every field, then the file.
    HttpResult upload(const QString& url, const QJsonObject& fields, const QByteArray& data,
                      const QString& fileName = "file.bin")
    {
        auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
            part.setBody(it.value().toString().toUtf8());
            form->append(part);
        }
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(fileName));
        file.setBody(data);
        form->append(file);
        QNetworkReply* reply = m_network.post(QNetworkRequest(QUrl(url)), form);
        form->setParent(reply);
        return finish(reply);
    }

private:
    HttpResult finish(QNetworkReply* reply)
    {
        waitUntil([reply] { return reply->isFinished(); }, 20000);
        HttpResult result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.raw = reply->readAll();
        const QJsonDocument document = QJsonDocument::fromJson(result.raw);
        result.json =
            document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        reply->deleteLater();
        return result;
    }

    QString m_base;
    QNetworkAccessManager m_network;
};

} // namespace parlino::test
