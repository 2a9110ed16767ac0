#include "i18n/MessageTemplates.h"

#include <algorithm>

namespace parlino::i18n {

namespace {

// Keys whose entry is a template, with the values each one takes. Sorted by key.
constexpr MessageTemplate kTemplates[] = {
    {"app.page.blocked", {"name"}},
    {"app.page.inviteMemberAlreadyThere", {"member", "server"}},
    {"app.page.serverInviteSent", {"server", "member"}},
    {"app.page.unblocked", {"name"}},
    {"app.updater.downloadProgress", {"downloaded"}},
    {"app.updater.downloadProgressWithTotal", {"downloaded", "total"}},
    {"app.updater.installingTitle", {"version"}},
    {"app.updater.metaProgress", {"value"}},
    {"channelSidebar.backgroundAlt", {"name"}},
    {"channelSidebar.modal.createChannelInCategoryBody", {"name"}},
    {"channelSidebar.serverMenuAria", {"name"}},
    {"channelSidebar.voice.inviteHint", {"name"}},
    {"channelSidebar.voice.localMuted", {"name"}},
    {"channelSidebar.voice.localUnmuted", {"name"}},
    {"chat.attachmentCount", {"count"}},
    {"chat.imagePreviewButtonAria", {"fileName"}},
    {"chat.imagePreviewDialogAria", {"fileName"}},
    {"chat.pins.count", {"count"}},
    {"chat.placeholder", {"channel"}},
    {"chat.reaction.count", {"count"}},
    {"chat.reactionPicker.pickEmoji", {"emoji"}},
    {"chat.replyAttachments", {"count"}},
    {"chat.search.resultsCount", {"count"}},
    {"common.membersCount", {"count"}},
    {"common.peopleCount", {"count"}},
    {"common.updatedAt", {"value"}},
    {"inviteModal.expiryAt", {"value"}},
    {"inviteModal.maxUses", {"count"}},
    {"login.legal.version", {"value"}},
    {"moderation.toast.banApplied", {"name"}},
    {"moderation.toast.inviteAlreadyMember", {"name", "server"}},
    {"moderation.toast.inviteSent", {"name", "server"}},
    {"moderation.toast.kickSuccess", {"name"}},
    {"moderation.toast.localMuteDisabled", {"name"}},
    {"moderation.toast.localMuteEnabled", {"name"}},
    {"moderation.toast.timeoutApplied", {"name"}},
    {"moderation.toast.timeoutCleared", {"name"}},
    {"moderation.toast.userBlocked", {"name"}},
    {"moderation.toast.userUnblocked", {"name"}},
    {"notifications.center.unreadCount", {"count"}},
    {"notifications.headline.friendAccepted", {"actor"}},
    {"notifications.headline.friendRequest", {"actor"}},
    {"notifications.headline.reaction", {"actor"}},
    {"notifications.headline.reply", {"actor"}},
    {"notifications.headline.tag", {"actor"}},
    {"profile.badge.friendSince", {"value"}},
    {"profile.badge.inServer", {"value"}},
    {"profile.modal.nicknameInServer", {"value"}},
    {"screenShare.modal.connectedTo", {"name"}},
    {"screenShare.modal.selectedProfile", {"value"}},
    {"screenShare.modal.streamVisible", {"value"}},
    {"serverManage.confirmHint", {"name"}},
    {"serverSettings.bans.activeCount", {"count"}},
    {"serverSettings.bans.createdAt", {"value"}},
    {"serverSettings.bans.createdBy", {"value"}},
    {"serverSettings.bans.liftSuccess", {"name"}},
    {"serverSettings.bans.liftedAt", {"value"}},
    {"serverSettings.bans.reason", {"value"}},
    {"serverSettings.bans.status", {"value"}},
    {"serverSettings.emojis.deleteConfirm", {"name"}},
    {"serverSettings.invites.createdAt", {"value"}},
    {"serverSettings.invites.createdBy", {"value"}},
    {"serverSettings.invites.lifetimeDaysHours", {"days", "hours"}},
    {"serverSettings.invites.lifetimeHoursMinutes", {"hours", "minutes"}},
    {"serverSettings.invites.lifetimeMinutes", {"minutes"}},
    {"serverSettings.invites.status", {"value"}},
    {"serverSettings.invites.uses", {"used", "max"}},
    {"serverSettings.moderation.activeCount", {"count"}},
    {"serverSettings.moderation.clearTimeoutSuccess", {"name"}},
    {"serverSettings.moderation.expiresAt", {"value"}},
    {"serverSettings.permissions.resourceCategory", {"value"}},
    {"serverSettings.permissions.resourceChannel", {"value"}},
    {"serverSettings.roles.deleteConfirm", {"name"}},
    {"settings.audio.deviceLabelMic", {"id"}},
    {"settings.audio.deviceLabelSpeaker", {"id"}},
    {"settings.audio.inputGain", {"value"}},
    {"settings.audio.outputGain", {"value"}},
    {"settings.audio.pushToTalkDefaultHint", {"value"}},
    {"settings.audio.roomEffectsVolume", {"value"}},
    {"settings.profile.availableUpdate", {"version"}},
    {"settings.profile.blockedAt", {"value"}},
    {"settings.profile.currentVersion", {"version"}},
    {"settings.profile.installUpdate", {"version"}},
    {"settings.toast.updateInstallStarting", {"version"}},
    {"settings.toast.updateReady", {"version"}},
    {"settings.updates.publishedAt", {"value"}},
    {"signalr.voicePingInvite", {"actor", "label"}},
    {"social.conversationCenter.composer.direct", {"username"}},
    {"social.conversationCenter.composer.group", {"title"}},
    {"social.conversationCenter.composer.new", {"username"}},
    {"social.conversationCenter.directSubtitle", {"username"}},
    {"social.conversationCenter.groupSubtitle", {"count"}},
    {"social.conversationCenter.newSubtitle", {"username"}},
    {"social.conversationPanel.incomingCount", {"count"}},
    {"social.conversationPanel.outgoingCount", {"count"}},
    {"social.conversationPanel.sharedServerMembers", {"count"}},
    {"social.friendsCenter.composer.existing", {"username"}},
    {"social.friendsCenter.composer.new", {"username"}},
    {"social.friendsCenter.friendSince", {"value"}},
    {"social.friendsCenter.headerSubtitle", {"username", "count"}},
    {"social.friendsCenter.lastMessageAt", {"value"}},
    {"social.friendsCenter.lead.friend", {"username"}},
    {"social.friendsSidebar.subtitle", {"count", "onlineCount"}},
    {"social.groupPicker.selectedCount", {"count"}},
    {"social.inbox.inVoiceCount", {"count"}},
    {"social.inbox.subtitle", {"count", "activeCount"}},
    {"social.requestsPanel.incomingCount", {"count"}},
    {"social.requestsPanel.outgoingCount", {"count"}},
    {"social.requestsPanel.sharedServerMembers", {"count"}},
    {"typing.many", {"count"}},
    {"typing.one", {"name"}},
    {"typing.two", {"first", "second"}},
    {"voice.screenShare.label", {"value"}},
    {"voice.screenShareView.peopleChip", {"count"}},
    {"voice.screenShareView.remoteTitle", {"name"}},
    {"voice.view.participantsConnected", {"count"}},
};

constexpr std::string_view kCountingSlots[] = {"count", "onlineCount", "activeCount",
                                               "days",  "hours",       "minutes"};

// Percentages read as 0 % rather than a bare sign while their value is unknown.
constexpr std::string_view kPercentageKeys[] = {
    "app.updater.metaProgress", "settings.audio.inputGain", "settings.audio.outputGain",
    "settings.audio.roomEffectsVolume"};

constexpr std::string_view kActorHeadlineKeys[] = {
    "notifications.headline.tag", "notifications.headline.reply", "notifications.headline.reaction",
    "notifications.headline.friendRequest", "notifications.headline.friendAccepted"};

bool equals(QStringView text, std::string_view ascii)
{
    return text == QLatin1String(ascii.data(), qsizetype(ascii.size()));
}

template <typename Range> bool contains(const Range& range, QStringView text)
{
    return std::any_of(std::begin(range), std::end(range),
                       [&](std::string_view item) { return equals(text, item); });
}

int compare(std::string_view ascii, QStringView text)
{
    return QLatin1String(ascii.data(), qsizetype(ascii.size())).compare(text);
}

} // namespace

bool MessageTemplate::declares(QStringView slot) const
{
    return contains(values, slot) && !slot.isEmpty();
}

const MessageTemplate* findTemplate(QStringView key)
{
    const auto* end = std::end(kTemplates);
    const auto* found = std::lower_bound(std::begin(kTemplates), end, key,
                                         [](const MessageTemplate& entry, QStringView wanted) {
                                             return compare(entry.key, wanted) < 0;
                                         });
    if (found == end || !equals(key, found->key))
        return nullptr;
    return found;
}

std::span<const MessageTemplate> allTemplates()
{
    return kTemplates;
}

MissingValue missingValueFor(QStringView key, QStringView slot)
{
    if (contains(kCountingSlots, slot))
        return MissingValue::Zero;
    if (slot == u"value" && contains(kPercentageKeys, key))
        return MissingValue::Zero;
    if (slot == u"actor" && contains(kActorHeadlineKeys, key))
        return MissingValue::Someone;
    return MissingValue::Empty;
}

} // namespace parlino::i18n
