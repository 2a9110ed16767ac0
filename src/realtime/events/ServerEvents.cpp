// Server structure reloads, removal, moderation states and platform access.

#include "realtime/events/EventPayload.h"
#include "realtime/events/HubEventRouter.h"
#include "realtime/events/VoiceEventSink.h"
#include "state/ServerStore.h"

namespace parlino::realtime {
namespace {

const QLatin1String kServerId("serverId");
const QLatin1String kUserId("userId");

void onServerChanged(HubEventRouter& router, const EventPayload& p)
{
    // Layout, role, member and server changes all reduce to one throttled reload of the named
    // server.
    if (const auto serverId = p.text(kServerId))
        router.reloadServer(*serverId);
}

void onServerRemoved(HubEventRouter& router, const EventPayload& p)
{
    if (const auto serverId = p.text(kServerId))
        router.dropServer(*serverId);
}

// Registered with needsObject false, so any payload, even none, signs the user out.
void onPlatformAccessRevoked(HubEventRouter& router, const EventPayload&)
{
    router.signOut();
}

void onServerMuteStateChanged(HubEventRouter& router, const EventPayload& p)
{
    const auto serverId = p.text(kServerId);
    const auto isMuted = p.boolean(QLatin1String("isMuted"));
    // Both fields are required, with isMuted as a real boolean.
    if (!serverId || !isMuted)
        return;
    HubEventContext& c = router.context();
    // Without a stored own id the member list is not updated, but the voice mute state is still
    // synced.
    if (const auto own = router.ownId())
        c.servers.updateMemberMute(*serverId, *own, *isMuted);
    if (c.voice)
        c.voice->syncServerVoiceMuteState(*serverId, *isMuted);
}

void onServerTextMuteStateChanged(HubEventRouter& router, const EventPayload& p)
{
    const auto serverId = p.text(kServerId);
    const auto isTextMuted = p.boolean(QLatin1String("isTextMuted"));
    const auto own = router.ownId();
    // Only the user's own text-mute flag is updated; the event names no user.
    if (serverId && isTextMuted && own)
        router.context().servers.updateMemberTextMute(*serverId, *own, *isTextMuted);
}

void onServerTimeoutStateChanged(HubEventRouter& router, const EventPayload& p)
{
    const auto serverId = p.text(kServerId);
    const auto userId = p.text(kUserId);
    const QLatin1String key("timedOutUntil");
    // text() treats an empty string as missing, and such a value is not null either, so it drops
    // the event rather than lifting the time-out.
    const auto until = p.text(key);
    // Null lifts the time-out; an absent or wrongly typed value says nothing.
    if (!serverId || !userId || (!until && !p.isNull(key)))
        return;
    // Example: a null timedOutUntil passes nothing and lifts the time-out, while a non-empty
    // string sets it for that user.
    router.context().servers.updateMemberTimeout(*serverId, *userId, until);
}

void onServerBanStateChanged(HubEventRouter& router, const EventPayload& p)
{
    const auto serverId = p.text(kServerId);
    const auto userId = p.text(kUserId);
    const auto own = router.ownId();
    // Only an active ban of the user themself drops the server; an absent or non-boolean isActive
    // compares unequal to true.
    if (serverId && own && userId == own && p.boolean(QLatin1String("isActive")) == true)
        router.dropServer(*serverId);
}

} // namespace

void addServerHandlers(EventHandlerTable& table)
{
    // These four events share onServerChanged, so a mixed burst still gives one running reload and
    // at most one queued.
    for (const char* name :
         {"ChannelLayoutChanged", "ServerRolesChanged", "ServerMembersChanged", "ServerUpdated"})
        table.insert(QString::fromLatin1(name), {&onServerChanged});
    table.insert(QStringLiteral("ServerRemoved"), {&onServerRemoved});
    table.insert(QStringLiteral("PlatformAccessRevoked"), {&onPlatformAccessRevoked, false});
    table.insert(QStringLiteral("ServerMuteStateChanged"), {&onServerMuteStateChanged});
    table.insert(QStringLiteral("ServerTextMuteStateChanged"), {&onServerTextMuteStateChanged});
    table.insert(QStringLiteral("ServerTimeoutStateChanged"), {&onServerTimeoutStateChanged});
    table.insert(QStringLiteral("ServerBanStateChanged"), {&onServerBanStateChanged});
}

} // namespace parlino::realtime
