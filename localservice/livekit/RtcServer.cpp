/*
 * Runs the signal side of a local room server: it accepts WebSocket connections, checks the room
 * token, and either joins a new participant or resumes an existing session by its sid. Rooms are
 * kept by name, each owning its participants. Every message to a participant goes through that
 * participant's outbox, which is flushed only while its socket is connected, so a dropped client
 * gets the backlog in order when it resumes. A periodic ticker removes sessions whose departure
 * deadline passed, aborts silent sockets and broadcasts speaker changes. Public methods let the
 * host mute a track, remove a participant, set a connection quality or count participants.
 */
#include "livekit/RtcServer.h"

#include "core/Clock.h"
#include "core/Crypto.h"
#include "livekit/RtcServerPrivate.h"

#include <QDateTime>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QPointer>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>
#include <cmath>

// Messages below info level are off for this category unless logging rules enable them.
Q_LOGGING_CATEGORY(lcRtc, "parlino.localservice.rtc", QtInfoMsg)

namespace ls {

using namespace ls::rtc;
namespace media = parlino::voice::media;

namespace {

// Reported as the server protocol in both the join and the reconnect answers.
constexpr int kProtocolVersion = 9;
// Upper bound on a participant's outbox; send drops the oldest entries beyond it.
constexpr std::size_t kMaxOutbox = 512;
// Level of a relayed track above which its publisher counts as speaking.
constexpr float kSpeakingLevel = 0.01F;
// How long a refused socket has to deliver its leave message and close before it is aborted and
// deleted.
constexpr std::chrono::milliseconds kRejectGrace{2000};

// Returns the text after a case-insensitive "bearer " prefix, trimmed, or an empty string.
// Example: "  Bearer abc " trims to "Bearer abc", the prefix matches and the result is "abc". A
// header holding only the scheme, or another scheme such as "Basic x", gives an empty string.
QString bearerToken(const QByteArray& authorization)
{
    const QByteArray value = authorization.trimmed();
    constexpr QByteArrayView kScheme("bearer ");
    // The header is trimmed first, so "Bearer   " becomes "Bearer", which is shorter than the
    // scheme and is rejected by the size test before any comparison.
    if (value.size() <= kScheme.size() ||
        value.first(kScheme.size()).compare(kScheme, Qt::CaseInsensitive) != 0)
        return {};
    return QString::fromUtf8(value.sliced(kScheme.size()).trimmed());
}

// The header wins: it cannot end up in a log line by accident.
QString accessToken(const QByteArray& authorization, const QUrlQuery& query)
{
    const QString fromHeader = bearerToken(authorization);
    if (!fromHeader.isEmpty())
        return fromHeader;
    // Gives an empty string when neither the header nor the query holds a token.
    return query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
}

} // namespace

namespace rtc {

// The prefix followed by a random token with '-' and '_' removed, so the suffix can be shorter
// than the generated token.
QString newSid(const char* prefix)
{
    return QString::fromLatin1(prefix) + crypto::randomToken(9).remove('-').remove('_');
}
// Any other name, including an empty one, maps to UNKNOWN, so requestMute with an unknown source
// name matches only tracks whose source is UNKNOWN.
rtcwire::TrackSource sourceFromName(const QString& name)
{
    if (name == QLatin1String("microphone"))
        return rtcwire::MICROPHONE;
    if (name == QLatin1String("camera"))
        return rtcwire::CAMERA;
    if (name == QLatin1String("screen_share"))
        return rtcwire::SCREEN_SHARE;
    if (name == QLatin1String("screen_share_audio"))
        return rtcwire::SCREEN_SHARE_AUDIO;
    return rtcwire::UNKNOWN;
}

} // namespace rtc

// Takes the socket over for good: it is parented to the server, gets a leave message that forbids
// reconnecting, and is closed with a policy-violation code. It is deleted when it disconnects, or
// aborted and deleted once the grace period ends if the peer never finishes the close.
void RtcServer::Private::refuse(std::unique_ptr<QWebSocket> socket,
                                rtcwire::LeaveRequest::Action action,
                                rtcwire::DisconnectReason reason, const QString& why)
{
    qCInfo(lcRtc).noquote() << "[rtc] connection refused:" << why;
    rtcwire::SignalResponse response;
    response.mutable_leave()->set_can_reconnect(false);
    response.mutable_leave()->set_reason(reason);
    response.mutable_leave()->set_action(action);
    const std::string bytes = response.SerializeAsString();
    QWebSocket* raw = socket.release();
    // The queued call and the timer both use the socket as their context, so neither runs once the
    // socket is deleted.
    raw->setParent(&q);
    QObject::connect(raw, &QWebSocket::disconnected, raw, &QObject::deleteLater);
    // Queued: the HTTP server still touches the socket after handing it over.
    QMetaObject::invokeMethod(
        raw,
        [raw, bytes, why] {
            raw->sendBinaryMessage(QByteArray::fromStdString(bytes));
            raw->close(QWebSocketProtocol::CloseCodePolicyViolated, why);
        },
        Qt::QueuedConnection);
    QTimer::singleShot(kRejectGrace, raw, [raw] {
        raw->abort();
        raw->deleteLater();
    });
}

// The pointer stays valid only until that room is erased, which happens once its last participant
// is removed.
RtcServer::Private::Room* RtcServer::Private::roomOf(const QString& name)
{
    const auto it = rooms.find(name);
    return it == rooms.end() ? nullptr : &it->second;
}

// Linear search over every room; roomOut is written only when the sid is found.
Participant* RtcServer::Private::find(const QString& sid, Room** roomOut)
{
    for (auto& [name, room] : rooms) {
        for (auto& p : room.participants) {
            if (p->sid == sid) {
                if (roomOut)
                    *roomOut = &room;
                return p.get();
            }
        }
    }
    return nullptr;
}

// Builds a snapshot of the participant: is_publisher is true as soon as any track is published,
// each published track's stored info is copied, and each allowed source name goes through
// sourceFromName.
rtcwire::ParticipantInfo RtcServer::Private::info(const Participant& p,
                                                  rtcwire::ParticipantInfo::State state) const
{
    rtcwire::ParticipantInfo out;
    out.set_sid(p.sid.toStdString());
    out.set_identity(p.grant.identity.toStdString());
    out.set_name(p.grant.name.toStdString());
    out.set_state(state);
    out.set_joined_at(p.joinedAt);
    out.set_version(p.version);
    out.set_is_publisher(!p.published.empty());
    auto* permission = out.mutable_permission();
    permission->set_can_subscribe(p.grant.canSubscribe);
    permission->set_can_publish(p.grant.canPublish);
    for (const QString& source : p.grant.canPublishSources)
        permission->add_can_publish_sources(sourceFromName(source));
    for (const auto& [sid, track] : p.published)
        *out.add_tracks() = track->info;
    return out;
}

// Queues the same update for every participant in the room except the given one. join excludes the
// newcomer; remove calls it after the leaver is already out of the list.
void RtcServer::Private::broadcastUpdate(Room& room, const Participant& p,
                                         rtcwire::ParticipantInfo::State state,
                                         const Participant* except)
{
    rtcwire::SignalResponse response;
    *response.mutable_update()->add_participants() = info(p, state);
    for (auto& other : room.participants) {
        if (other.get() != except)
            send(*other, response);
    }
}

// Queues even while the socket is down. Example: with 512 messages waiting, the next push makes
// 513 and the oldest one is dropped.
void RtcServer::Private::send(Participant& p, const rtcwire::SignalResponse& response)
{
    p.outbox.push_back(response.SerializeAsString());
    // A session that stays away this long is gone before its backlog matters.
    while (p.outbox.size() > kMaxOutbox)
        p.outbox.pop_front();
    flushOutbox(p);
}

// Sends in order and stops at the first moment there is no connected socket, leaving the rest for
// a later resume.
void RtcServer::Private::flushOutbox(Participant& p)
{
    while (p.socket && p.socket->state() == QAbstractSocket::ConnectedState && !p.outbox.empty()) {
        p.socket->sendBinaryMessage(QByteArray::fromStdString(p.outbox.front()));
        p.outbox.pop_front();
    }
}

// Hooks a newly owned socket to the session and resets its deadlines. The lambdas capture the sid,
// not the participant, so a message arriving after removal finds nothing and is ignored.
void RtcServer::Private::bindSocket(Participant& p)
{
    QWebSocket* socket = p.socket.get();
    // The unique_ptr alone owns the socket; a Qt parent would delete it a second time.
    socket->setParent(nullptr);
    const QString sid = p.sid;
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, &q,
                     [this, sid](const QByteArray& bytes) { onMessage(sid, bytes); });
    // Passing the socket lets onSocketClosed ignore the closure of a socket that a resume has
    // already replaced.
    QObject::connect(socket, &QWebSocket::disconnected, &q,
                     [this, sid, socket] { onSocketClosed(sid, socket); });
    // A fresh connection clears any pending departure, so tick will not remove a session that has
    // just come back.
    p.silence.setRemainingTime(std::chrono::seconds(timing.pingTimeoutSeconds));
    p.departure = QDeadlineTimer(QDeadlineTimer::Forever);
}

void RtcServer::Private::join(std::unique_ptr<QWebSocket> socket, const RoomGrant& grant)
{
    // The media engine is created on the first join; its dispatcher posts work to the server
    // object's thread as queued calls.
    if (!engine) {
        media::Dispatcher dispatcher = [this](std::function<void()> fn) {
            QMetaObject::invokeMethod(&q, std::move(fn), Qt::QueuedConnection);
        };
        engine = std::make_unique<media::MediaEngine>(std::move(dispatcher),
                                                      media::MediaEngine::Options{true});
    }
    // One session per identity and room: the newer join replaces the older one.
    if (Room* existing = roomOf(grant.room)) {
        for (const auto& p : existing->participants) {
            if (p->grant.identity == grant.identity) {
                // If the older session was alone in the room, this removal erases the room, and
                // the lookup below creates it again with a new sid and creation time.
                remove(p->sid, rtcwire::DUPLICATE_IDENTITY, true);
                break;
            }
        }
    }
    // operator[] creates the room on its first join; only a new room has an empty sid.
    Room& room = rooms[grant.room];
    if (room.sid.isEmpty()) {
        room.sid = newSid("RM_");
        room.createdAt = clock.nowSeconds();
    }

    auto owned = std::make_unique<Participant>();
    Participant& p = *owned;
    p.sid = newSid("PA_");
    p.grant = grant;
    p.joinedAt = clock.nowSeconds();
    p.version = 1;
    p.socket = std::move(socket);
    // On failure the socket is refused and the room is erased only if nobody else is in it; the
    // unfinished participant is destroyed when owned goes out of scope.
    if (!createPeers(p)) {
        refuse(std::move(p.socket), rtcwire::LeaveRequest::DISCONNECT, rtcwire::JOIN_FAILURE,
               QStringLiteral("peer connections could not be created"));
        if (room.participants.empty())
            rooms.erase(grant.room);
        return;
    }
    bindSocket(p);

    rtcwire::SignalResponse response;
    auto* joined = response.mutable_join();
    joined->mutable_room()->set_sid(room.sid.toStdString());
    joined->mutable_room()->set_name(grant.room.toStdString());
    joined->mutable_room()->set_creation_time(room.createdAt);
    // The newcomer is counted by hand because it is added to the list only after this answer.
    joined->mutable_room()->set_num_participants(quint32(room.participants.size() + 1));
    *joined->mutable_participant() = info(p);
    for (const auto& other : room.participants)
        *joined->add_other_participants() = info(*other);
    joined->set_server_version("1.0.0");
    joined->set_subscriber_primary(false);
    joined->set_ping_interval(timing.pingIntervalSeconds);
    joined->set_ping_timeout(timing.pingTimeoutSeconds);
    joined->mutable_client_configuration()->set_resume_connection(rtcwire::ENABLED);
    joined->mutable_server_info()->set_version("1.0.0");
    joined->mutable_server_info()->set_protocol(kProtocolVersion);
    joined->mutable_server_info()->set_node_id("parlino-localservice");
    // Queued before the quality message and before anyone else can send to this participant, so
    // the join answer is the first thing the client receives.
    send(p, response);

    // Added only now, so the loop above left the newcomer out of other_participants.
    room.participants.push_back(std::move(owned));
    qCInfo(lcRtc).noquote() << "[rtc] joined:" << p.sid << "in" << grant.room;
    sendQuality(p);
    broadcastUpdate(room, p, rtcwire::ParticipantInfo::ACTIVE, &p);
    // Only participants allowed to subscribe get existing tracks, and only tracks whose media has
    // already arrived are forwarded here.
    if (p.grant.canSubscribe) {
        for (auto& other : room.participants) {
            if (other.get() == &p)
                continue;
            for (auto& [sid, track] : other->published) {
                if (track->received())
                    forward(*other, *track, p);
            }
        }
    }
}

void RtcServer::Private::resume(std::unique_ptr<QWebSocket> socket, const RoomGrant& grant,
                                const QString& sid)
{
    Room* room = nullptr;
    Participant* p = find(sid, &room);
    // The sid must belong to the same identity and room as the token; otherwise the client is told
    // to reconnect from scratch with STATE_MISMATCH.
    if (!p || p->grant.identity != grant.identity || p->grant.room != grant.room) {
        refuse(std::move(socket), rtcwire::LeaveRequest::RECONNECT, rtcwire::STATE_MISMATCH,
               QStringLiteral("no session to resume"));
        return;
    }
    // A socket still attached to the session is cut off from the server's slots before it is
    // aborted, so neither its messages nor its closure reach the session.
    if (p->socket) {
        QWebSocket* old = p->socket.release();
        old->disconnect(&q);
        old->abort();
        old->deleteLater();
    }
    p->socket = std::move(socket);
    bindSocket(*p);
    rtcwire::SignalResponse response;
    response.mutable_reconnect()->mutable_client_configuration()->set_resume_connection(
        rtcwire::ENABLED);
    response.mutable_reconnect()->mutable_server_info()->set_protocol(kProtocolVersion);
    // Ahead of the backlog: the client counts the first message as the resume's answer.
    p->socket->sendBinaryMessage(QByteArray::fromStdString(response.SerializeAsString()));
    flushOutbox(*p);
    qCInfo(lcRtc).noquote() << "[rtc] resumed:" << p->sid;
}

// Ignores unknown sids and sockets that are no longer the session's own. The session itself is
// kept, and the departure deadline gives the client that long to resume before tick removes it.
void RtcServer::Private::onSocketClosed(const QString& sid, QWebSocket* socket)
{
    Participant* p = find(sid);
    if (!p || p->socket.get() != socket)
        return;
    QWebSocket* raw = p->socket.release();
    raw->disconnect(&q);
    raw->deleteLater();
    p->departure.setRemainingTime(timing.departureTimeout);
    qCInfo(lcRtc).noquote() << "[rtc] signal connection lost:" << sid;
}

// Routes one signal message by its type. Only a message that parses resets the silence deadline;
// unreadable bytes are logged and dropped.
void RtcServer::Private::onMessage(const QString& sid, const QByteArray& bytes)
{
    Room* room = nullptr;
    Participant* p = find(sid, &room);
    if (!p)
        return;
    rtcwire::SignalRequest request;
    if (!request.ParseFromArray(bytes.constData(), int(bytes.size()))) {
        qCInfo(lcRtc).noquote() << "[rtc] unreadable message of" << bytes.size() << "bytes from"
                                << sid;
        return;
    }
    p->silence.setRemainingTime(std::chrono::seconds(timing.pingTimeoutSeconds));
    using R = rtcwire::SignalRequest;
    switch (request.message_case()) {
    case R::kOffer:
        onPublisherOffer(*p, request.offer().sdp());
        break;
    case R::kAnswer:
        onSubscriberAnswer(*p, request.answer().sdp());
        break;
    case R::kTrickle:
        onTrickle(*p, request.trickle());
        break;
    case R::kAddTrack:
        onAddTrack(*p, request.add_track());
        break;
    case R::kMute: {
        // A mute for a track sid the participant did not publish is ignored.
        const auto it = p->published.find(QString::fromStdString(request.mute().sid()));
        if (it != p->published.end())
            setMuted(*room, *p, *it->second, request.mute().muted());
        break;
    }
    case R::kLeave:
        // A client leave gets no leave message back.
        remove(sid, rtcwire::CLIENT_INITIATED, false);
        break;
    case R::kPing: {
        rtcwire::SignalResponse response;
        response.set_pong(request.ping());
        send(*p, response);
        break;
    }
    case R::kPingReq: {
        rtcwire::SignalResponse response;
        response.mutable_pong_resp()->set_last_ping_timestamp(request.ping_req().timestamp());
        response.mutable_pong_resp()->set_timestamp(QDateTime::currentMSecsSinceEpoch());
        send(*p, response);
        break;
    }
    case R::MESSAGE_NOT_SET:
        // Subscription and track settings: every track is forwarded as it is.
        break;
    }
}

// Ends a session: the optional leave message is sent first, then the socket is closed, each
// published track stops being forwarded, and the participant is taken out of the room. The
// moved-out owner keeps it alive for the DISCONNECTED update, and its destructor tears down tracks
// before the peer sessions when the function returns.
void RtcServer::Private::remove(const QString& sid, rtcwire::DisconnectReason reason,
                                bool tellParticipant)
{
    Room* room = nullptr;
    Participant* p = find(sid, &room);
    if (!p)
        return;
    qCInfo(lcRtc).noquote() << "[rtc] left:" << sid << "reason" << int(reason);
    if (tellParticipant && p->socket) {
        rtcwire::SignalResponse response;
        response.mutable_leave()->set_reason(reason);
        response.mutable_leave()->set_action(rtcwire::LeaveRequest::DISCONNECT);
        p->socket->sendBinaryMessage(QByteArray::fromStdString(response.SerializeAsString()));
    }
    if (p->socket) {
        QWebSocket* socket = p->socket.release();
        socket->disconnect(&q);
        socket->close();
        socket->deleteLater();
    }
    // room is set whenever find succeeds, so it is not null here.
    for (const auto& [trackSid, track] : p->published)
        stopForwarding(*room, trackSid);

    const auto it = std::find_if(room->participants.begin(), room->participants.end(),
                                 [p](const auto& owned) { return owned.get() == p; });
    std::unique_ptr<Participant> gone = std::move(*it);
    room->participants.erase(it);
    // The higher version lets clients treat the DISCONNECTED info as newer than the last one they
    // saw.
    ++gone->version;
    broadcastUpdate(*room, *gone, rtcwire::ParticipantInfo::DISCONNECTED);
    const QString roomName = gone->grant.room;
    const QString identity = gone->grant.identity;
    // After this erase the room pointer must not be used; only the copied strings are read below.
    if (room->participants.empty())
        rooms.erase(roomName);
    // A newer session of the same person replaces this one: they have not left.
    if (reason != rtcwire::DUPLICATE_IDENTITY)
        Q_EMIT q.participantLeft(roomName, identity);
}

// Reports the participant's own quality to that participant only. Scores: EXCELLENT 5, GOOD 4,
// POOR 2, and any other value, LOST included, 0.
void RtcServer::Private::sendQuality(Participant& p)
{
    rtcwire::SignalResponse response;
    auto* info = response.mutable_connection_quality()->add_updates();
    info->set_participant_sid(p.sid.toStdString());
    info->set_quality(p.quality);
    info->set_score(p.quality == rtcwire::EXCELLENT ? 5.0F
                    : p.quality == rtcwire::GOOD    ? 4.0F
                    : p.quality == rtcwire::POOR    ? 2.0F
                                                    : 0.0F);
    send(p, response);
}

// Runs on each ticker timeout: handles expired sessions, then recomputes speakers per room.
void RtcServer::Private::tick()
{
    // Departures and silent connections first: a removal changes the rooms being walked.
    std::vector<QString> departed;
    for (auto& [name, room] : rooms) {
        for (auto& p : room.participants) {
            if (!p->socket && p->departure.hasExpired())
                departed.push_back(p->sid);
            else if (p->socket && p->silence.hasExpired())
                p->socket->abort(); // reported through disconnected; the session may resume
        }
    }
    // Removed only after the walk, because remove erases participants and possibly whole rooms.
    for (const QString& sid : departed)
        remove(sid, rtcwire::SIGNAL_CLOSE, false);

    for (auto& [name, room] : rooms) {
        rtcwire::SignalResponse response;
        auto* changed = response.mutable_speakers_changed();
        for (auto& p : room.participants) {
            // The level is the loudest relay among this participant's unmuted audio tracks whose
            // media has arrived; it stays zero without any.
            float level = 0.0F;
            for (const auto& [sid, track] : p->published) {
                if (track->remote && !track->info.muted() && track->info.type() == rtcwire::AUDIO)
                    level = std::max(level, track->relay->level());
            }
            const bool speaking = level >= kSpeakingLevel;
            // An update goes out only when the speaking state flips, or while speaking the level
            // moved by 0.02 or more. Example: stored 0.30, new 0.31 gives a difference of 0.01 and
            // is skipped; new 0.33 sends an update. Someone who stays silent produces nothing.
            if (speaking == p->speaking && (!speaking || std::abs(level - p->level) < 0.02F))
                continue;
            p->speaking = speaking;
            p->level = speaking ? level : 0.0F;
            auto* speaker = changed->add_speakers();
            speaker->set_sid(p->sid.toStdString());
            // The stored level is not clamped; only the value sent is capped at 1.
            speaker->set_level(std::min(1.0F, p->level));
            speaker->set_active(speaking);
        }
        // Rooms without changes send nothing; otherwise every participant, the speakers included,
        // gets the same list.
        if (changed->speakers_size() == 0)
            continue;
        for (auto& p : room.participants)
            send(*p, response);
    }
}

// The ticker starts right away with the interval from the default timing.
RtcServer::RtcServer(const Signer& signer, const Clock& clock, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>(*this, signer, clock))
{
    d->ticker.setInterval(d->timing.speakerInterval);
    connect(&d->ticker, &QTimer::timeout, this, [this] { d->tick(); });
    d->ticker.start();
}

// Socket signals are cut first so sockets closing during teardown cannot call back into a server
// that is being destroyed.
RtcServer::~RtcServer()
{
    // Sessions go before the engine whose threads run them.
    for (auto& [name, room] : d->rooms) {
        for (auto& p : room.participants) {
            if (p->socket)
                p->socket->disconnect(this);
        }
    }
    d->rooms.clear();
    d->engine.reset();
}

// Both paths are accepted for signal connections.
bool RtcServer::isRtcPath(const QString& path)
{
    return path == QLatin1String("/rtc") || path == QLatin1String("/rtc/rtc");
}

// Registers GET routes on both signal paths that answer 400 to any request without an upgrade
// header of websocket; an upgrade request gets no reply here and is left to the WebSocket
// handover.
void RtcServer::attach(QHttpServer& server)
{
    // The server hands over an upgrade only when a route takes the request.
    for (const char* path : {"/rtc", "/rtc/rtc"}) {
        server.route(QString::fromLatin1(path), QHttpServerRequest::Method::Get,
                     [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                         bool upgrade = false;
                         for (const auto& [key, value] : request.headers()) {
                             if (key.compare("upgrade", Qt::CaseInsensitive) == 0 &&
                                 value.compare("websocket", Qt::CaseInsensitive) == 0)
                                 upgrade = true;
                         }
                         if (!upgrade)
                             responder.write("A WebSocket upgrade is required.\n", "text/plain",
                                             QHttpServerResponder::StatusCode::BadRequest);
                     });
    }
    // Clients ask here why a connection was refused.
    QPointer<RtcServer> self(this);
    server.route(
        QStringLiteral("/rtc/validate"), QHttpServerRequest::Method::Get,
        [self](const QHttpServerRequest& request) {
            if (!self)
                return QHttpServerResponse(QHttpServerResponse::StatusCode::ServiceUnavailable);
            QByteArray authorization;
            for (const auto& [key, value] : request.headers()) {
                if (key.compare("authorization", Qt::CaseInsensitive) == 0)
                    authorization = value;
            }
            // Uses the same token lookup as accept, header first, and answers 401 with the check's
            // error text or 200 with "success".
            const RoomTokenCheck check =
                checkRoomToken(self->d->signer, accessToken(authorization, request.query()),
                               self->d->clock.nowSeconds());
            if (!check.grant)
                return QHttpServerResponse("text/plain", check.error.toUtf8(),
                                           QHttpServerResponse::StatusCode::Unauthorized);
            return QHttpServerResponse("text/plain", "success",
                                       QHttpServerResponse::StatusCode::Ok);
        });
}

// Refuses any path other than the signal paths, then checks the token, and only then decides
// between resume and join, so a bad token is refused before any sid is looked at.
void RtcServer::accept(std::unique_ptr<QWebSocket> socket)
{
    const QUrl url = socket->requestUrl();
    if (!isRtcPath(url.path())) {
        d->refuse(std::move(socket), rtcwire::LeaveRequest::DISCONNECT, rtcwire::JOIN_FAILURE,
                  QStringLiteral("Not found"));
        return;
    }
    const QUrlQuery query(url);
    const RoomTokenCheck check =
        checkRoomToken(d->signer, accessToken(socket->request().rawHeader("Authorization"), query),
                       d->clock.nowSeconds());
    if (!check.grant) {
        d->refuse(std::move(socket), rtcwire::LeaveRequest::DISCONNECT, rtcwire::JOIN_FAILURE,
                  QStringLiteral("unauthorized: ") + check.error);
        return;
    }
    // Only the exact value "1" means resume; any other value starts a new join.
    if (query.queryItemValue(QStringLiteral("reconnect")) == QLatin1String("1")) {
        d->resume(std::move(socket), *check.grant,
                  query.queryItemValue(QStringLiteral("sid"), QUrl::FullyDecoded));
        return;
    }
    d->join(std::move(socket), *check.grant);
}

// The speaker interval applies at once; ping and departure timeouts take effect at the next
// bindSocket or socket closure, and deadlines already running keep their old values.
void RtcServer::setTiming(const Timing& timing)
{
    d->timing = timing;
    d->ticker.setInterval(timing.speakerInterval);
}

// Acts on the first participant with that identity and on the first of its tracks with the
// matching source. The mute message goes to the publisher before the state changes. Returns false
// when the room, identity or source is not found.
bool RtcServer::requestMute(const QString& roomName, const QString& identity, const QString& source,
                            bool muted)
{
    Private::Room* room = d->roomOf(roomName);
    if (!room)
        return false;
    const rtcwire::TrackSource wanted = sourceFromName(source);
    for (auto& p : room->participants) {
        if (p->grant.identity != identity)
            continue;
        for (auto& [sid, track] : p->published) {
            if (track->info.source() != wanted)
                continue;
            rtcwire::SignalResponse response;
            response.mutable_mute()->set_sid(sid.toStdString());
            response.mutable_mute()->set_muted(muted);
            d->send(*p, response);
            d->setMuted(*room, *p, *track, muted);
            return true;
        }
    }
    return false;
}

// Aborts every live signal socket but keeps the sessions, so clients can resume; as in tick, the
// loss is reported through the disconnected handler.
void RtcServer::dropSignalConnections()
{
    for (auto& [name, room] : d->rooms) {
        for (auto& p : room.participants) {
            if (p->socket)
                p->socket->abort();
        }
    }
}

// The participant is told it was removed, and since the reason is not DUPLICATE_IDENTITY,
// participantLeft is emitted.
bool RtcServer::removeParticipant(const QString& roomName, const QString& identity)
{
    Private::Room* room = d->roomOf(roomName);
    if (!room)
        return false;
    for (const auto& p : room->participants) {
        if (p->grant.identity == identity) {
            d->remove(p->sid, rtcwire::PARTICIPANT_REMOVED, true);
            return true;
        }
    }
    return false;
}

bool RtcServer::setConnectionQuality(const QString& roomName, const QString& identity,
                                     const QString& quality)
{
    // Names are matched case-sensitively; any other string makes the call return false.
    static const QHash<QString, rtcwire::ConnectionQuality> names{
        {QStringLiteral("excellent"), rtcwire::EXCELLENT},
        {QStringLiteral("good"), rtcwire::GOOD},
        {QStringLiteral("poor"), rtcwire::POOR},
        {QStringLiteral("lost"), rtcwire::LOST}};
    const auto wanted = names.find(quality);
    Private::Room* room = d->roomOf(roomName);
    if (wanted == names.end() || !room)
        return false;
    for (const auto& p : room->participants) {
        if (p->grant.identity == identity) {
            p->quality = *wanted;
            d->sendQuality(*p);
            return true;
        }
    }
    return false;
}

// Returns 0 for a room that does not exist, which includes every room whose last participant has
// left.
int RtcServer::participantCount(const QString& roomName) const
{
    const auto it = d->rooms.find(roomName);
    return it == d->rooms.end() ? 0 : int(it->second.participants.size());
}

} // namespace ls
