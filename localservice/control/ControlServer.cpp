#include "control/ControlServer.h"

#include "livekit/RtcServer.h"
#include "rest/DemoSeed.h"
#include "rest/LocalService.h"
#include "rest/Modules.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>

namespace ls {

namespace {
Reply hubUnavailable()
{
    return Reply::error(409, "control.hub_unavailable", "No hub is attached to this service.");
}

Reply rtcUnavailable()
{
    return Reply::error(409, "control.rtc_unavailable",
                        "No media server is attached to this service.");
}
} // namespace

ControlServer::ControlServer(LocalService& service, QObject* parent)
    : QObject(parent)
    , m_service(service)
{
    using A = Router::Access;
    Core& core = service.core();
    m_router.add(
        "POST", "/control/seed",
        [this](Request& r) {
            QString error;
            const QJsonValue fixture = r.body.value("fixture");
            const bool ok = fixture.isObject()
                                ? m_service.seedFixture(fixture.toObject(), &error)
                                : m_service.seed(r.body.value("seed").toString(), &error);
            if (!ok)
                return Reply::error(400, "control.seed_invalid", error);
            const DemoAccount& demo = m_service.demoAccount();
            return Reply::json(
                QJsonObject{{"demo", demo.identifier.isEmpty()
                                         ? QJsonValue()
                                         : QJsonValue(QJsonObject{{"identifier", demo.identifier},
                                                                  {"password", demo.password}})}});
        },
        A::Public);
    // /control/seed takes fixtures of up to 1 MiB; large servers are generated here instead.
    m_router.add(
        "POST", "/control/seed-large",
        [this, &core](Request& r) {
            BodyReader in(r.body);
            const auto count = in.optionalInteger("count", 1, 100000);
            if (!in.failed() && !count)
                in.fail(errors::badField("count", "required"));
            const QString serverId = r.body.value("serverId").toString();
            if (!in.failed() && serverId.isEmpty())
                in.fail(errors::badField("serverId", "required"));
            if (in.failed())
                return in.error();
            QString error;
            if (!populateServer(core, serverId, int(*count), &error))
                return Reply::error(400, "control.seed_invalid", error);
            core.changed();
            return Reply::json(QJsonObject{{"serverId", serverId},
                                           {"memberCount", int(core.membersOf(serverId).size())}});
        },
        A::Public);
    m_router.add(
        "POST", "/control/clock/advance",
        [&core](Request& r) {
            BodyReader in(r.body);
            const auto seconds = in.optionalInteger("seconds", 0, 10LL * 365 * 24 * 3600);
            if (!in.failed() && !seconds)
                in.fail(errors::badField("seconds", "required"));
            if (in.failed())
                return in.error();
            core.clock.advance(*seconds);
            return Reply::json(QJsonObject{{"now", core.clock.nowIso()}});
        },
        A::Public);
    m_router.add(
        "POST", "/control/tokens/expire",
        [&core](Request&) {
            core.expireAccessTokens();
            return Reply::none();
        },
        A::Public);
    m_router.add(
        "POST", "/control/inject",
        [this](Request& r) {
            BodyReader in(r.body);
            Injection injection;
            injection.path = in.text("path", 1024);
            injection.method = in.optionalText("method", 16).value_or(QString()).toUpper();
            injection.status = int(in.optionalInteger("status", 100, 599).value_or(0));
            injection.delayMs = int(in.optionalInteger("delayMs", 0, 120000).value_or(0));
            constexpr qint64 kLargest = 1LL << 40;
            injection.faults.cutAfterBytes =
                in.optionalInteger("cutAfterBytes", 0, kLargest).value_or(-1);
            injection.faults.stallAfterBytes =
                in.optionalInteger("stallAfterBytes", 0, kLargest).value_or(-1);
            injection.faults.stallMs = int(in.optionalInteger("stallMs", 0, 120000).value_or(0));
            injection.faults.withoutLength = in.optionalBoolean("withoutLength").value_or(false);
            injection.faults.pieceDelayMs =
                int(in.optionalInteger("pieceDelayMs", 0, 10000).value_or(0));
            injection.location = in.optionalText("location", 4096).value_or(QString());
            injection.remaining = int(in.optionalInteger("times", 1, 1000000).value_or(-1));
            const QJsonValue body = r.body.value("body");
            if (!body.isUndefined() && !body.isNull() && !body.isObject() && !body.isArray())
                in.fail(errors::badField("body", "must be an object or an array"));
            if (in.failed())
                return in.error();
            if (injection.status == 0 && injection.delayMs == 0 && !injection.faults.any())
                return errors::badField("status", "give a status, a delay or a body fault");
            if (body.isObject() || body.isArray())
                injection.body = body;
            m_service.addInjection(injection);
            return Reply::none();
        },
        A::Public);
    m_router.add(
        "DELETE", "/control/inject",
        [this](Request&) {
            m_service.clearInjections();
            return Reply::none();
        },
        A::Public);
    // A large object made on the fly, and signed download addresses for any key (present or
    // not), for transfer tests.
    m_router.add(
        "POST", "/control/storage/objects",
        [&core](Request& r) {
            BodyReader in(r.body);
            const QString key = in.text("key", 1024);
            const auto size = in.optionalInteger("size", 0, 1LL << 40);
            const QString contentType =
                in.optionalText("contentType", 127).value_or("application/octet-stream");
            if (!in.failed() && !size)
                in.fail(errors::badField("size", "required"));
            if (in.failed())
                return in.error();
            uploads::putGenerated(core, key, *size, contentType);
            return Reply::json(QJsonObject{{"url", core.attachmentUrl(key)}});
        },
        A::Public);
    m_router.add(
        "POST", "/control/storage/signed-url",
        [&core](Request& r) {
            BodyReader in(r.body);
            const QString key = in.text("key", 1024);
            if (in.failed())
                return in.error();
            return Reply::json(QJsonObject{{"url", core.attachmentUrl(key)}});
        },
        A::Public);
    m_router.add(
        "GET", "/control/requests",
        [this](Request&) { return Reply::json(m_service.recordedRequests()); }, A::Public);
    m_router.add(
        "DELETE", "/control/requests",
        [this](Request&) {
            m_service.clearRecordedRequests();
            return Reply::none();
        },
        A::Public);
    m_router.add(
        "POST", "/control/hub/drop",
        [&core](Request&) {
            if (!core.realtime())
                return hubUnavailable();
            core.realtime()->dropAllConnections();
            return Reply::none();
        },
        A::Public);
    m_router.add(
        "POST", "/control/hub/events",
        [&core](Request& r) {
            if (!core.realtime())
                return hubUnavailable();
            BodyReader in(r.body);
            const QString event = in.text("event", 128);
            const auto group = in.optionalText("group", 256);
            const auto userId = in.optionalText("userId", 64);
            const QJsonValue arguments = r.body.value("arguments");
            if (!arguments.isUndefined() && !arguments.isArray())
                in.fail(errors::badField("arguments", "must be an array"));
            if (in.failed())
                return in.error();
            if (group && !group->isEmpty())
                core.realtime()->sendToGroup(*group, event, arguments.toArray());
            else if (userId && !userId->isEmpty())
                core.realtime()->sendToUser(*userId, event, arguments.toArray());
            else
                core.realtime()->sendToAll(event, arguments.toArray());
            return Reply::none();
        },
        A::Public);
    m_router.add(
        "POST", "/control/users/{userId}/platform-ban",
        [&core](Request& r) {
            if (!core.user(r.param("userId")))
                return errors::userNotFound();
            BodyReader in(r.body);
            const bool banned = in.boolean("banned", true);
            if (in.failed())
                return in.error();
            core.store.users[r.param("userId")].insert("platformBanned", banned);
            if (banned)
                core.toUser(r.param("userId"), "PlatformAccessRevoked", QJsonObject{});
            core.changed();
            return Reply::none();
        },
        A::Public);
    m_router.add(
        "POST", "/control/handoff",
        [&core](Request& r) {
            BodyReader in(r.body);
            const QString userId = in.text("userId", 64);
            if (in.failed())
                return in.error();
            if (!core.user(userId))
                return errors::userNotFound();
            return Reply::json(QJsonObject{{"code", core.createHandoffCode(userId)}});
        },
        A::Public);
    m_router.add(
        "GET", "/control/state", [&core](Request&) { return Reply::json(core.store.toJson()); },
        A::Public);
    m_router.add(
        "POST", "/control/updates/release",
        [this](Request& r) {
            UpdateFeed& updates = m_service.updates();
            if (!updates.hasKey())
                return Reply::error(409, "control.update_key_missing",
                                    "Start the service with --update-key to publish releases.");
            const auto error = updates.publishJson(
                r.body,
                [](const QJsonObject& entry, const QString& fileName,
                   QString* reason) -> std::optional<QByteArray> {
                    auto data =
                        QByteArray::fromBase64Encoding(entry.value("data").toString().toLatin1(),
                                                       QByteArray::AbortOnBase64DecodingErrors);
                    if (!entry.value("data").isString() || !data) {
                        *reason = QStringLiteral("archive '%1' needs its bytes as base64 in data")
                                      .arg(fileName);
                        return std::nullopt;
                    }
                    return std::move(*data);
                });
            if (error)
                return Reply::error(400, "control.release_invalid", *error);
            return Reply::json(updates.manifest());
        },
        A::Public);
    m_router.add(
        "DELETE", "/control/updates/release",
        [this](Request&) {
            m_service.updates().withdraw();
            return Reply::none();
        },
        A::Public);
    m_router.add(
        "GET", "/control/updates/public-key",
        [this](Request&) {
            const auto& key = m_service.updates().key();
            if (!key)
                return Reply::error(409, "control.update_key_missing",
                                    "The service was started without --update-key.");
            const QByteArray file = key->publicKeyFile();
            return Reply::json(QJsonObject{{"keyId", key->keyId()},
                                           {"file", QString::fromLatin1(file)},
                                           {"base64", QString::fromLatin1(file.toBase64())}});
        },
        A::Public);

    m_router.add(
        "POST", "/control/rtc/drop",
        [this](Request&) {
            if (!m_rtc)
                return rtcUnavailable();
            m_rtc->dropSignalConnections();
            return Reply::none();
        },
        A::Public);
    m_router.add(
        "POST", "/control/rtc/mute",
        [this](Request& r) {
            if (!m_rtc)
                return rtcUnavailable();
            const QString source = r.body.value("source").toString("microphone");
            if (!m_rtc->requestMute(r.body.value("room").toString(),
                                    r.body.value("identity").toString(), source,
                                    r.body.value("muted").toBool(true)))
                return Reply::error(404, "control.track_not_found",
                                    "No such participant or track in the room.");
            return Reply::none();
        },
        A::Public);
    m_router.add(
        "POST", "/control/rtc/remove",
        [this](Request& r) {
            if (!m_rtc)
                return rtcUnavailable();
            if (!m_rtc->removeParticipant(r.body.value("room").toString(),
                                          r.body.value("identity").toString()))
                return Reply::error(404, "control.participant_not_found",
                                    "No such participant in the room.");
            return Reply::none();
        },
        A::Public);
    m_router.add(
        "POST", "/control/rtc/quality",
        [this](Request& r) {
            if (!m_rtc)
                return rtcUnavailable();
            if (!m_rtc->setConnectionQuality(r.body.value("room").toString(),
                                             r.body.value("identity").toString(),
                                             r.body.value("quality").toString()))
                return Reply::error(404, "control.participant_not_found",
                                    "No such participant in the room, or no such quality.");
            return Reply::none();
        },
        A::Public);
    m_router.add(
        "GET", "/control/rtc/rooms/{room}",
        [this](Request& r) {
            if (!m_rtc)
                return rtcUnavailable();
            return Reply::json(
                QJsonObject{{"participants", m_rtc->participantCount(r.param("room"))}});
        },
        A::Public);

    m_http.setMissingHandler(
        [this, &core](const QHttpServerRequest& httpRequest, QHttpServerResponder&& responder) {
            Request request;
            switch (httpRequest.method()) {
            case QHttpServerRequest::Method::Get:
                request.method = "GET";
                break;
            case QHttpServerRequest::Method::Post:
                request.method = "POST";
                break;
            case QHttpServerRequest::Method::Delete:
                request.method = "DELETE";
                break;
            default:
                request.method = "OTHER";
            }
            request.path = httpRequest.url().path();
            request.query = httpRequest.query();
            request.rawBody = httpRequest.body();
            writeHttpReply(responder, m_router.dispatch(core, request));
        });
}

bool ControlServer::listen(quint16 port)
{
    m_port = m_http.listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

} // namespace ls
