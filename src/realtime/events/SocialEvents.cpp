// Presence, profiles, friends and conversation summaries.

#include "realtime/events/EventPayload.h"
#include "realtime/events/HubEventRouter.h"
#include "realtime/events/VoiceEventSink.h"
#include "state/AuthStore.h"
#include "state/ConversationStore.h"
#include "state/FriendsStore.h"
#include "state/MessageStore.h"
#include "state/ServerStore.h"
#include "state/settings/Presence.h"

namespace parlino::realtime {
namespace {

const QLatin1String kUserId("userId");
const QLatin1String kStatus("status");

// A status the client does not know (a newer service's, or none) shows as offline rather than
// leaving the last known one in place.
QString presenceStatus(const EventPayload& p)
{
    return state::normalizePresence(p.text(kStatus).value_or(QString()));
}

void onPresenceChanged(HubEventRouter& router, const EventPayload& p)
{
    const auto userId = p.text(kUserId);
    // Plain presence updates only server member lists; friend lists change only on
    // FriendPresenceChanged.
    if (userId)
        router.context().servers.updateMemberStatus(*userId, presenceStatus(p));
}

void onFriendPresenceChanged(HubEventRouter& router, const EventPayload& p)
{
    const auto userId = p.text(kUserId);
    if (!userId)
        return;
    const QString status = presenceStatus(p);
    router.context().friends.updateFriendStatus(*userId, status);
    // A friend's status is written to both the friends store and every server member entry for
    // that user.
    router.context().servers.updateMemberStatus(*userId, status);
}

void onUserProfileUpdated(HubEventRouter& router, const EventPayload& p)
{
    const auto userId = p.text(kUserId);
    if (!userId)
        return;
    state::ProfilePatch patch;
    // Empty display names and usernames count as missing, so they never blank the stored values.
    patch.displayName = p.text(QLatin1String("displayName"));
    // avatarUrl has three cases: a string, even an empty one, is set; null assigns an empty
    // optional; an absent or other-typed field leaves patch.avatarUrl untouched.
    if (const auto avatar = p.rawText(QLatin1String("avatarUrl")))
        patch.avatarUrl = std::optional<QString>(*avatar);
    else if (p.isNull(QLatin1String("avatarUrl")))
        patch.avatarUrl = std::optional<QString>();
    patch.username = p.text(QLatin1String("username"));
    // When the event carried no usable field, no store is touched.
    if (patch.isEmpty())
        return;

    HubEventContext& c = router.context();
    // The signed-in user's own profile is also patched in the auth store.
    if (router.ownId() == *userId)
        c.auth.updateUser(patch);
    c.servers.updateMemberProfile(*userId, patch);
    c.messages.updateAuthorProfile(*userId, patch);
    c.friends.updateUserProfile(*userId, patch);
    c.conversations.updateUserProfile(*userId, patch);
    if (c.voice) {
        state::ProfilePatch voicePatch = patch;
        // The voice sink gets the patch without the username and is skipped when only the username
        // changed.
        voicePatch.username.reset();
        if (!voicePatch.isEmpty())
            c.voice->updateUserProfile(*userId, voicePatch);
    }
}

void onFriendshipUpdated(HubEventRouter& router, const EventPayload& p)
{
    // Registered with needsObject false: the overview is re-read whatever the payload, and the
    // summary only when a direct conversation id is present.
    router.refreshFriendsOverview();
    if (const auto conversationId = p.text(QLatin1String("directConversationId")))
        router.refreshConversationSummary(*conversationId);
}

void onFriendshipRemoved(HubEventRouter& router, const EventPayload& p)
{
    // The friend is removed locally first, and the overview re-read then confirms the list.
    if (const auto userId = p.text(kUserId))
        router.context().friends.removeFriend(*userId);
    router.refreshFriendsOverview();
}

void onUserBlockUpdated(HubEventRouter& router, const EventPayload&)
{
    router.refreshFriendsOverview();
}

void onConversationUpdated(HubEventRouter& router, const EventPayload& p)
{
    // Only the summary is re-read; the conversation's messages are left as they are.
    if (const auto conversationId = p.text(QLatin1String("conversationId")))
        router.refreshConversationSummary(*conversationId);
}

} // namespace

void addSocialHandlers(EventHandlerTable& table)
{
    table.insert(QStringLiteral("PresenceChanged"), {&onPresenceChanged});
    table.insert(QStringLiteral("FriendPresenceChanged"), {&onFriendPresenceChanged});
    table.insert(QStringLiteral("UserProfileUpdated"), {&onUserProfileUpdated});
    // These three entries run without an object payload because they always re-read the friends
    // overview.
    table.insert(QStringLiteral("FriendshipUpdated"), {&onFriendshipUpdated, false});
    table.insert(QStringLiteral("FriendshipRemoved"), {&onFriendshipRemoved, false});
    table.insert(QStringLiteral("UserBlockUpdated"), {&onUserBlockUpdated, false});
    table.insert(QStringLiteral("ConversationUpdated"), {&onConversationUpdated});
}

} // namespace parlino::realtime
