// Voice rosters, forced moves and call pings, handed to the voice side.

#include "i18n/Dictionary.h"
#include "realtime/events/EventPayload.h"
#include "realtime/events/HubEventRouter.h"
#include "realtime/events/VoiceEventSink.h"

#include <QPointer>

namespace parlino::realtime {
namespace {

const QLatin1String kUserId("userId");

VoiceRosterEntry rosterEntry(const EventPayload& p, const QString& userId)
{
    VoiceRosterEntry entry;
    entry.userId = userId;
    entry.displayName = p.text(QLatin1String("displayName")).value_or(userId);
    entry.avatarUrl = p.text(QLatin1String("avatarUrl"));
    return entry;
}

bool joined(const EventPayload& p)
{
    return p.text(QLatin1String("action")) == QStringLiteral("joined");
}

void onVoiceStateChanged(HubEventRouter& router, const EventPayload& p)
{
    VoiceEventSink* voice = router.context().voice;
    const auto channelId = p.text(QLatin1String("channelId"));
    const auto userId = p.text(kUserId);
    if (!voice || !channelId || !userId)
        return;
    const bool live = voice->activeChannelId() == *channelId;
    if (joined(p)) {
        const VoiceRosterEntry entry = rosterEntry(p, *userId);
        voice->upsertChannelParticipant(*channelId, entry);
        if (live)
            voice->addParticipant(entry);
        return;
    }
    voice->removeChannelParticipant(*channelId, *userId);
    if (live)
        voice->removeParticipant(*userId);
}

void onConversationVoiceStateChanged(HubEventRouter& router, const EventPayload& p)
{
    VoiceEventSink* voice = router.context().voice;
    const auto conversationId = p.text(QLatin1String("conversationId"));
    const auto userId = p.text(kUserId);
    if (!voice || !conversationId || !userId)
        return;
    const bool live = voice->activeConversationId() == *conversationId;
    if (joined(p)) {
        const VoiceRosterEntry entry = rosterEntry(p, *userId);
        voice->upsertConversationParticipant(*conversationId, entry);
        if (live)
            voice->addParticipant(entry);
        return;
    }
    voice->removeConversationParticipant(*conversationId, *userId);
    if (live)
        voice->removeParticipant(*userId);
}

void onVoiceChannelMoveRequested(HubEventRouter& router, const EventPayload& p)
{
    const auto from = p.text(QLatin1String("fromChannelId"));
    const auto to = p.text(QLatin1String("toChannelId"));
    if (from && to)
        router.forcedVoiceMove(*from, *to);
}

QCoro::Task<> refreshVoiceParticipants(VoiceEventSink* voice, QString conversationId)
{
    co_await voice->refreshConversationVoiceParticipants(conversationId);
}

void onConversationVoicePingReceived(HubEventRouter& router, const EventPayload& p)
{
    const auto conversationId = p.text(QLatin1String("conversationId"));
    if (!conversationId)
        return;
    const auto actorUserId = p.text(QLatin1String("actorUserId"));
    if (actorUserId && router.ownId() == *actorUserId)
        return;
    router.refreshConversationSummary(*conversationId);
    if (router.context().voice)
        refreshVoiceParticipants(router.context().voice, *conversationId);
    QString actor = p.rawText(QLatin1String("actorDisplayName")).value_or(QString()).trimmed();
    if (actor.isEmpty())
        actor = i18n::translate(QStringLiteral("common.unknown"));
    QString label = p.rawText(QLatin1String("conversationName")).value_or(QString()).trimmed();
    if (label.isEmpty())
        label = i18n::translate(QStringLiteral("signalr.voicePingDefaultLabel"));
    router.toast(ToastKind::Info, i18n::translate(QStringLiteral("signalr.voicePingInvite"),
                                                  {{QStringLiteral("actor"), actor},
                                                   {QStringLiteral("label"), label}}));
}

} // namespace

void addVoiceHandlers(EventHandlerTable& table)
{
    table.insert(QStringLiteral("VoiceStateChanged"), {&onVoiceStateChanged});
    table.insert(QStringLiteral("ConversationVoiceStateChanged"),
                 {&onConversationVoiceStateChanged});
    table.insert(QStringLiteral("VoiceChannelMoveRequested"), {&onVoiceChannelMoveRequested});
    table.insert(QStringLiteral("ConversationVoicePingReceived"),
                 {&onConversationVoicePingReceived});
}

} // namespace parlino::realtime
