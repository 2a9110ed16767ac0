#include "actions/MemberActions.h"

#include "actions/ConversationActions.h"
#include "actions/ProfileActions.h"
#include "actions/ServerActions.h"
#include "i18n/Dictionary.h"
#include "service/ErrorMessage.h"
#include "service/rest/ConversationApi.h"
#include "state/AppState.h"
#include "state/settings/SettingsStore.h"

#include <QDateTime>
#include <QPointer>
#include <algorithm>

namespace parlino::actions {

namespace serverApi = service::serverApi;

namespace {

std::optional<service::Member> memberOf(const state::ServerStore& store, const QString& serverId,
                                        const QString& userId)
{
    for (const QList<service::Member>& list :
         {store.members(serverId), store.memberDirectory(serverId)}) {
        for (const service::Member& member : list) {
            if (member.userId == userId)
                return member;
        }
    }
    return std::nullopt;
}

QVariantMap named(const QString& name)
{
    return {{QStringLiteral("name"), name}};
}

} // namespace

MemberActions::MemberActions(Scope scope, ServerActions& servers,
                             ConversationActions& conversations, ProfileActions& profiles,
                             QObject* parent)
    : QObject(parent)
    , m_scope(scope)
    , m_servers(servers)
    , m_conversations(conversations)
    , m_profiles(profiles)
{}

QCoro::Task<bool> MemberActions::setRoles(QString serverId, QString userId, QStringList roleIds)
{
    QPointer<MemberActions> self = this;
    state::ServerStore& store = m_scope.state.servers;
    const std::optional<service::Member> before = memberOf(store, serverId, userId);
    if (!before)
        co_return false;
    store.updateMemberRoles(serverId, userId, roleIds);
    auto answer = co_await serverApi::updateMemberRoles(m_scope.api, serverId, userId, roleIds);
    if (!self)
        co_return false;
    if (answer.ok())
        co_return true;
    store.updateMemberRoles(serverId, userId, before->roleIds);
    m_scope.state.toasts.error(service::errorMessage(
        answer.error(), QStringLiteral("moderation.memberRolesUpdateFailed")));
    co_await refresh(serverId);
    co_return false;
}

QCoro::Task<bool> MemberActions::setServerMute(QString serverId, QString userId, bool muted)
{
    QPointer<MemberActions> self = this;
    state::ServerStore& store = m_scope.state.servers;
    const std::optional<service::Member> before = memberOf(store, serverId, userId);
    if (!before)
        co_return false;
    store.updateMemberMute(serverId, userId, muted);
    auto answer = co_await serverApi::updateMemberMute(m_scope.api, serverId, userId, muted);
    if (!self)
        co_return false;
    if (answer.ok())
        co_return true;
    store.updateMemberMute(serverId, userId, before->isMuted);
    m_scope.state.toasts.error(
        service::errorMessage(answer.error(), QStringLiteral("moderation.memberMuteUpdateFailed")));
    co_await refresh(serverId);
    co_return false;
}

QCoro::Task<bool> MemberActions::applyTimeout(QString serverId, QString userId, QString name,
                                              serverApi::TimeoutLength length,
                                              std::optional<QString> reason, bool recordTimeout)
{
    QPointer<MemberActions> self = this;
    auto answer =
        co_await serverApi::applyMemberTimeout(m_scope.api, serverId, userId, length, reason);
    if (!self)
        co_return false;
    if (!answer.ok()) {
        m_scope.state.toasts.error(
            service::errorMessage(answer.error(), QStringLiteral("moderation.timeoutApplyFailed")));
        co_await refresh(serverId);
        co_return false;
    }
    if (recordTimeout) {
        const QDateTime end =
            std::holds_alternative<QDateTime>(length)
                ? std::get<QDateTime>(length).toUTC()
                : QDateTime::currentDateTimeUtc().addSecs(
                      qint64(std::get<serverApi::TimeoutMinutes>(length).value) * 60);
        m_scope.state.servers.updateMemberTimeout(serverId, userId,
                                                  end.toString(Qt::ISODateWithMs));
    }
    m_scope.state.toasts.success(
        i18n::translate(QStringLiteral("moderation.toast.timeoutApplied"), named(name)));
    co_await refresh(serverId);
    co_return true;
}

QCoro::Task<bool> MemberActions::clearTimeout(QString serverId, QString userId, QString name,
                                              bool recordTimeout)
{
    QPointer<MemberActions> self = this;
    auto answer = co_await serverApi::clearMemberTimeout(m_scope.api, serverId, userId);
    if (!self)
        co_return false;
    if (!answer.ok()) {
        m_scope.state.toasts.error(
            service::errorMessage(answer.error(), QStringLiteral("moderation.timeoutLiftFailed")));
        co_return false;
    }
    if (recordTimeout)
        m_scope.state.servers.updateMemberTimeout(serverId, userId, std::nullopt);
    m_scope.state.toasts.success(
        i18n::translate(QStringLiteral("moderation.toast.timeoutCleared"), named(name)));
    co_await refresh(serverId);
    co_return true;
}

QCoro::Task<bool> MemberActions::ban(QString serverId, QString userId, QString name,
                                     std::optional<QString> reason)
{
    QPointer<MemberActions> self = this;
    auto answer = co_await serverApi::applyMemberBan(m_scope.api, serverId, userId, reason);
    if (!self)
        co_return false;
    if (!answer.ok()) {
        m_scope.state.toasts.error(
            service::errorMessage(answer.error(), QStringLiteral("moderation.banApplyFailed")));
        co_await refresh(serverId);
        co_return false;
    }
    m_scope.state.toasts.success(
        i18n::translate(QStringLiteral("moderation.toast.banApplied"), named(name)));
    co_await refresh(serverId);
    co_return true;
}

QCoro::Task<bool> MemberActions::kick(QString serverId, QString userId, QString name)
{
    QPointer<MemberActions> self = this;
    auto answer = co_await serverApi::kickMember(m_scope.api, serverId, userId);
    if (!self)
        co_return false;
    if (!answer.ok()) {
        m_scope.state.toasts.error(
            service::errorMessage(answer.error(), QStringLiteral("moderation.memberKickFailed")));
        co_await refresh(serverId);
        co_return false;
    }
    m_scope.state.toasts.success(
        i18n::translate(QStringLiteral("moderation.toast.kickSuccess"), named(name)));
    co_await refresh(serverId);
    co_return true;
}

void MemberActions::setLocallyMuted(const QString& serverId, const QString& userId,
                                    const QString& name, bool muted)
{
    state::SettingsStore::shared().setMemberLocallyMuted(serverId, userId, muted);
    m_scope.state.toasts.info(
        i18n::translate(muted ? QStringLiteral("moderation.toast.localMuteEnabled")
                              : QStringLiteral("moderation.toast.localMuteDisabled"),
                        named(name)));
}

void MemberActions::setVolume(const QString& serverId, const QString& userId, int volume)
{
    state::SettingsStore::shared().setMemberVolume(serverId, userId, volume);
}

QCoro::Task<bool> MemberActions::setBlocked(QString userId, QString name, bool blocked)
{
    co_return co_await m_conversations.setBlocked(
        std::move(userId), std::move(name), blocked,
        {QStringLiteral("moderation.toast.userBlocked"),
         QStringLiteral("moderation.toast.userUnblocked")});
}

QCoro::Task<bool> MemberActions::invite(QString serverId, QString userId, QString name)
{
    QPointer<MemberActions> self = this;
    state::AppState& state = m_scope.state;
    const auto failed = [&](const service::ApiError& error) {
        state.toasts.error(
            service::errorMessage(error, QStringLiteral("social.serverInviteSendFailed")));
    };
    const service::Server* server = state.servers.server(serverId);
    const QString serverName = server ? server->name : QString();
    QList<service::Member> members = state.servers.members(serverId);
    if (members.isEmpty()) {
        auto fetched = co_await serverApi::getMembers(m_scope.api, serverId);
        if (!self)
            co_return false;
        if (!fetched.ok()) {
            failed(fetched.error());
            co_return false;
        }
        members = fetched.value();
        state.servers.setMembers(serverId, members);
    }
    const bool alreadyThere =
        std::any_of(members.begin(), members.end(),
                    [&](const service::Member& member) { return member.userId == userId; });
    const QVariantMap values{{QStringLiteral("name"), name},
                             {QStringLiteral("server"), serverName}};
    if (alreadyThere) {
        state.toasts.info(
            i18n::translate(QStringLiteral("moderation.toast.inviteAlreadyMember"), values));
        co_return true;
    }
    auto sent = co_await serverApi::sendDirectInvite(m_scope.api, serverId, userId);
    if (!self)
        co_return false;
    if (!sent.ok()) {
        failed(sent.error());
        co_return false;
    }
    // The conversation the invite went to is listed when it can be read; the invite stands
    // either way.
    const QString conversationId = sent.value().conversationId;
    if (!conversationId.isEmpty()) {
        auto summary =
            co_await service::conversationApi::getConversation(m_scope.api, conversationId);
        if (!self)
            co_return true;
        if (summary.ok())
            state.conversations.upsertConversationSummary(summary.value());
    }
    state.toasts.success(i18n::translate(QStringLiteral("moderation.toast.inviteSent"), values));
    co_return true;
}

QCoro::Task<bool> MemberActions::openDirectMessage(QString userId)
{
    co_return co_await m_profiles.openDirectConversation(userId, std::nullopt);
}

QCoro::Task<> MemberActions::refresh(QString serverId)
{
    co_await m_servers.loadSnapshot(serverId);
}

} // namespace parlino::actions
