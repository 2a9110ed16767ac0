/*
 * Voice routes for server voice channels and for conversations. core.store.voice holds one row per
 * user, keyed by user id, with scope and roomId naming the room. Every join calls leaveVoice first
 * and then inserts the new row, so joining a second room moves the user. A join broadcasts a state
 * change and answers with a signed room token, the media URL and the participant list, which
 * already includes the joiner. conversationCall is the shared gate for every conversation route
 * except leave.
 */
#include "core/Core.h"
#include "rest/Guards.h"
#include "rest/Modules.h"
#include "rest/Router.h"

namespace ls {

namespace {
// Tokens last 6 * 3600 = 21600 seconds from the moment they are signed.
constexpr qint64 kRoomTokenLifetimeSeconds = 6 * 3600;

QJsonArray participants(const Core& core, const QString& scope, const QString& roomId)
{
    // Only rows whose scope and roomId both match are returned, so a channel and a conversation
    // sharing an id never mix.
    QJsonArray out;
    for (const QJsonObject& v : Store::select(core.store.voice, [&](const QJsonObject& v) {
             return v.value("scope").toString() == scope && v.value("roomId").toString() == roomId;
         }))
        out.append(core.participantJson(v.value("userId").toString()));
    return out;
}

// A room access token in the media server's claim layout, signed with the service key.
QString roomToken(const Core& core, const QString& userId, const QString& room, bool publish,
                  bool screen)
{
    const qint64 now = core.clock.nowSeconds();
    // A missing user row falls back to the user id as the token's display name.
    const QJsonObject* u = core.user(userId);
    // The microphone is always an allowed source, and screen adds the screen-share video and audio
    // sources. Screen alone also turns on canPublish: publish=false with screen=true still yields
    // canPublish true.
    QJsonArray sources{"microphone"};
    if (screen)
        sources << "screen_share"
                << "screen_share_audio";
    return core.signer().signJwt(
        QJsonObject{{"iss", "parlino-localservice"},
                    {"sub", userId},
                    {"name", u ? u->value("displayName") : QJsonValue(userId)},
                    {"nbf", double(now)},
                    {"exp", double(now + kRoomTokenLifetimeSeconds)},
                    {"video", QJsonObject{{"room", room},
                                          {"roomJoin", true},
                                          {"canPublish", publish || screen},
                                          {"canSubscribe", true},
                                          {"canPublishData", true},
                                          {"canPublishSources", sources}}}});
}

QString rtcUrl(const Core& core)
{
    if (core.options().mediaTlsPort != 0)
        return QStringLiteral("wss://127.0.0.1:%1/rtc").arg(core.options().mediaTlsPort);
    return QStringLiteral("ws://127.0.0.1:%1/rtc").arg(core.options().port);
}

Reply joinChannel(Core& core, const Request& r)
{
    const QString channelId = r.param("channelId");
    const QJsonObject* c = core.channel(channelId);
    // A missing channel, a non-member and a member without ViewChannel all get the same 404, so a
    // hidden channel's existence is not revealed. Channel type and Connect are checked only after
    // that.
    if (!c || !core.member(c->value("serverId").toString(), r.userId) ||
        !core.hasChannelPermission(channelId, r.userId, "ViewChannel"))
        return Reply::error(404, "voice.channel_not_found", "Voice channel not found.");
    if (c->value("type").toString() != "voice")
        return Reply::error(400, "voice.channel_type_invalid",
                            "The selected channel is not a voice channel.");
    if (!core.hasChannelPermission(channelId, r.userId, "Connect"))
        return errors::forbidden("Connect");
    const QString serverId = c->value("serverId").toString();
    // m cannot be null here because the membership check above passed; it is fetched again to read
    // the timeout and mute state.
    const QJsonObject* m = core.member(serverId, r.userId);
    if (core.isTimedOut(*m))
        return Reply::error(403, "voice.join_blocked_by_timeout",
                            "You cannot join voice because of a timeout restriction.");
    // Leaving first keeps at most one voice row for the user before the new row is inserted.
    core.leaveVoice(r.userId);
    core.store.voice.insert(r.userId, QJsonObject{{"userId", r.userId},
                                                  {"scope", "channel"},
                                                  {"roomId", channelId},
                                                  {"serverId", serverId},
                                                  {"joinedAt", core.clock.nowIso()},
                                                  {"seq", double(core.store.nextSeq())}});
    // The joined event is sent to the whole server after the row exists, carrying the participant
    // JSON plus action and channelId.
    QJsonObject event = core.participantJson(r.userId);
    event.insert("action", "joined");
    event.insert("channelId", channelId);
    core.toServer(serverId, "VoiceStateChanged", event);
    // Speaking needs both the Speak permission and no server mute, while Stream alone decides
    // screen sharing. Both flags shape the token and are echoed back to the client.
    const bool speak =
        core.hasChannelPermission(channelId, r.userId, "Speak") && !m->value("isMuted").toBool();
    const bool stream = core.hasChannelPermission(channelId, r.userId, "Stream");
    return Reply::json(
        QJsonObject{{"token", roomToken(core, r.userId, "channel:" + channelId, speak, stream)},
                    {"url", rtcUrl(core)},
                    {"participants", participants(core, "channel", channelId)},
                    {"canPublishMicrophone", speak},
                    {"canShareScreen", stream}});
}

Reply leaveRoom(Core& core, const Request& r, const QString& scope, const QString& roomId)
{
    // Leaving does nothing when the user is in another room or none, so a stale leave after a move
    // cannot drop the new session. The reply is empty either way.
    const QJsonObject current = core.store.voice.value(r.userId);
    if (current.value("scope").toString() == scope && current.value("roomId").toString() == roomId)
        core.leaveVoice(r.userId);
    return Reply::none();
}

std::optional<Reply> conversationCall(const Core& core, const Request& r)
{
    const QString id = r.param("conversationId");
    const QJsonObject* c = core.conversation(id);
    // Non-members get the same 404 as an unknown conversation.
    if (!c || !c->value("memberIds").toArray().contains(r.userId))
        return Reply::error(404, "voice.conversation_not_found", "Conversation not found.");
    // Only direct conversations check blocks: a block in either direction between the caller and
    // the other member stops the call with 403. Group conversations are not checked.
    if (c->value("type").toString() == "direct") {
        for (const QJsonValue& other : c->value("memberIds").toArray()) {
            if (other.toString() != r.userId && core.isBlockedEitherWay(r.userId, other.toString()))
                return Reply::error(403, "voice.conversation_call_blocked",
                                    "A call cannot be started for this conversation.");
        }
    }
    return std::nullopt;
}
} // namespace

void registerVoiceRoutes(Router& api, Core& core)
{
    api.add("POST", "/channels/{channelId}/voice/join",
            [&core](Request& r) { return joinChannel(core, r); });
    api.add("POST", "/channels/{channelId}/voice/leave",
            [&core](Request& r) { return leaveRoom(core, r, "channel", r.param("channelId")); });
    api.add("GET", "/conversations/{conversationId}/voice/participants", [&core](Request& r) {
        if (auto e = conversationCall(core, r))
            return *e;
        return Reply::json(participants(core, "conversation", r.param("conversationId")));
    });
    api.add("POST", "/conversations/{conversationId}/voice/join", [&core](Request& r) {
        if (auto e = conversationCall(core, r))
            return *e;
        const QString id = r.param("conversationId");
        // Conversation rows carry no serverId, and in a conversation room the caller may always
        // publish the microphone and share the screen.
        core.leaveVoice(r.userId);
        core.store.voice.insert(r.userId, QJsonObject{{"userId", r.userId},
                                                      {"scope", "conversation"},
                                                      {"roomId", id},
                                                      {"joinedAt", core.clock.nowIso()},
                                                      {"seq", double(core.store.nextSeq())}});
        const QJsonObject* c = core.conversation(id);
        // The builder ignores its recipient argument, so every recipient gets the same joined
        // event.
        core.toConversation(*c, "ConversationVoiceStateChanged", [&](const QString&) {
            QJsonObject event = core.participantJson(r.userId);
            event.insert("action", "joined");
            event.insert("conversationId", id);
            return event;
        });
        return Reply::json(
            QJsonObject{{"token", roomToken(core, r.userId, "conversation:" + id, true, true)},
                        {"url", rtcUrl(core)},
                        {"participants", participants(core, "conversation", id)},
                        {"canPublishMicrophone", true},
                        {"canShareScreen", true}});
    });
    api.add("POST", "/conversations/{conversationId}/voice/leave", [&core](Request& r) {
        return leaveRoom(core, r, "conversation", r.param("conversationId"));
    });
    // A ping sends each other member a realtime event and a stored notification, skipping the
    // caller; no voice row is read or changed.
    api.add("POST", "/conversations/{conversationId}/voice/ping", [&core](Request& r) {
        if (auto e = conversationCall(core, r))
            return *e;
        const QString id = r.param("conversationId");
        const QJsonObject* c = core.conversation(id);
        const QJsonObject* actor = core.user(r.userId);
        const QJsonObject ping{{"conversationId", id},
                               {"actorUserId", r.userId},
                               {"actorDisplayName", actor->value("displayName")},
                               {"conversationName", c->value("name")}};
        for (const QJsonValue& member : c->value("memberIds").toArray()) {
            if (member.toString() == r.userId)
                continue;
            core.toUser(member.toString(), "ConversationVoicePingReceived", ping);
            core.notify(member.toString(), QJsonObject{{"type", "conversation_voice_ping"},
                                                       {"actorId", r.userId},
                                                       {"conversationId", id},
                                                       {"conversationName", c->value("name")}});
        }
        return Reply::none();
    });
}

} // namespace ls
