#include "actions/ConversationActions.h"

#include "actions/ReportOutcome.h"
#include "actions/VoiceService.h"
#include "actions/WorkspaceActions.h"
#include "i18n/Dictionary.h"
#include "realtime/HubClient.h"
#include "service/ErrorMessage.h"
#include "service/rest/ConversationApi.h"
#include "service/rest/FriendsApi.h"
#include "service/rest/NotificationApi.h"
#include "service/rest/ServerApi.h"
#include "state/AppState.h"

#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>

Q_LOGGING_CATEGORY(lcConversations, "parlino.conversations")

namespace parlino::actions {

namespace conversationApi = service::conversationApi;
using service::ConversationMessage;
using service::ConversationSummary;
using state::Workspace;

namespace {

const service::Friend* friendEntry(const state::FriendsStore& friends, const QString& userId)
{
    const auto& all = friends.friends();
    const auto it = std::find_if(all.begin(), all.end(), [&](const service::Friend& entry) {
        return entry.userId == userId;
    });
    return it == all.end() ? nullptr : &*it;
}

std::optional<QString> nameOrNothing(const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Only keeps the service informed; a failure changes nothing here.
QCoro::Task<> markConversationRead(service::ApiClient& api, QString conversationId)
{
    co_await service::notificationApi::markConversationAsRead(api, conversationId);
}

} // namespace

ConversationActions::ConversationActions(Scope scope, WorkspaceActions& workspace, QObject* parent)
    : QObject(parent)
    , m_scope(scope)
    , m_workspace(workspace)
{}

QString ConversationActions::ownId() const
{
    const auto& user = m_scope.state.auth.user();
    return user ? user->id : QString();
}

void ConversationActions::openDirectMessage(const Person& person)
{
    state::AppState& state = m_scope.state;
    state.workspace.setActiveWorkspace(Workspace::Friends);
    const SharedServers shared(state.servers);
    const service::Friend* entry = friendEntry(state.friends, person.userId);
    const ContactRecord contact =
        entry ? contactFromFriend(*entry, shared) : contactFromPerson(person, shared);
    const std::optional<QString> conversationId =
        contact.directConversationId ? contact.directConversationId : person.directConversationId;
    if (conversationId && state.conversations.summary(*conversationId)) {
        state.workspace.setSelectedConversationId(conversationId);
        return;
    }
    // A conversation the list does not hold yet is read first; until then the person is the
    // draft, which keeps the most recent conversation from taking the selection meanwhile.
    ContactRecord draft = contact;
    draft.directConversationId.reset();
    state.workspace.setSelectedDirectContact(draft);
    if (!conversationId)
        return;
    [](QPointer<ConversationActions> self, Scope scope, QString id,
       QString userId) -> QCoro::Task<> {
        auto summary = co_await conversationApi::getConversation(scope.api, id);
        if (!self || !summary.ok())
            co_return;
        scope.state.conversations.upsertConversationSummary(summary.value());
        const auto still = scope.state.workspace.selectedDirectContact();
        if (still && still->userId == userId)
            scope.state.workspace.setSelectedConversationId(id);
    }(this, m_scope, *conversationId, person.userId);
}

QCoro::Task<bool> ConversationActions::createGroup(QStringList memberUserIds, QString name)
{
    QPointer<ConversationActions> self = this;
    const std::optional<QString> groupName = nameOrNothing(name);
    auto created =
        co_await conversationApi::createGroupConversation(m_scope.api, memberUserIds, groupName);
    if (!self)
        co_return false;
    state::AppState& state = m_scope.state;
    if (!created.ok()) {
        state.toasts.error(
            service::errorMessage(created.error(), QStringLiteral("social.groupCreateFailed")));
        co_return false;
    }
    const ConversationSummary& summary = created.value();
    state.conversations.upsertConversationSummary(summary);
    m_scope.voice.refreshConversationVoiceParticipants(summary.id);
    state.workspace.setActiveWorkspace(Workspace::Friends);
    state.workspace.setSelectedConversationId(summary.id);
    state.toasts.success(i18n::translate(QStringLiteral("app.page.groupCreated")));
    co_return true;
}

QCoro::Task<bool> ConversationActions::setBlocked(QString userId, QString displayName, bool blocked,
                                                  BlockTexts texts)
{
    QPointer<ConversationActions> self = this;
    // Two statements, not one conditional: gcc 12 frees a co_await's result inside ?: too early.
    service::Result<service::Done> answer = service::ApiError();
    if (blocked)
        answer = co_await service::friendsApi::blockUser(m_scope.api, userId);
    else
        answer = co_await service::friendsApi::unblockUser(m_scope.api, userId);
    if (!self)
        co_return false;
    if (!answer.ok()) {
        m_scope.state.toasts.error(service::errorMessage(
            answer.error(), blocked ? QStringLiteral("social.userBlockFailed")
                                    : QStringLiteral("social.userUnblockFailed")));
        co_return false;
    }
    co_await reloadFriends();
    if (!self)
        co_return true;
    m_scope.state.toasts.success(i18n::translate(blocked ? texts.blocked : texts.unblocked,
                                                 {{QStringLiteral("name"), displayName}}));
    co_return true;
}

QCoro::Task<bool> ConversationActions::inviteToServer(QString userId, QString displayName,
                                                      QString serverId)
{
    QPointer<ConversationActions> self = this;
    state::AppState& state = m_scope.state;
    const auto failed = [&](const service::ApiError& error) {
        state.toasts.error(
            service::errorMessage(error, QStringLiteral("social.serverInviteSendFailed")));
    };
    const service::Server* server = state.servers.server(serverId);
    const QString serverName = server ? server->name : QString();

    QList<service::Member> members = state.servers.members(serverId);
    if (members.isEmpty()) {
        auto fetched = co_await service::serverApi::getMembers(m_scope.api, serverId);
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
    if (alreadyThere) {
        state.toasts.info(i18n::translate(
            QStringLiteral("app.page.inviteMemberAlreadyThere"),
            {{QStringLiteral("member"), displayName}, {QStringLiteral("server"), serverName}}));
        co_return false;
    }

    auto sent = co_await service::serverApi::sendDirectInvite(m_scope.api, serverId, userId);
    if (!self)
        co_return false;
    if (!sent.ok()) {
        failed(sent.error());
        co_return false;
    }
    const QString answered = sent.value().conversationId;
    co_await reloadFriends();
    if (!self)
        co_return false;
    std::optional<QString> conversationId;
    if (const service::Friend* entry = friendEntry(state.friends, userId))
        conversationId = entry->directConversationId;
    if (!conversationId && !answered.isEmpty())
        conversationId = answered;
    if (conversationId) {
        const QString id = *conversationId;
        auto summary = co_await conversationApi::getConversation(m_scope.api, id);
        if (!self)
            co_return false;
        if (summary.ok())
            state.conversations.upsertConversationSummary(summary.value());
    }
    state.workspace.setActiveWorkspace(Workspace::Friends);
    if (conversationId && state.conversations.summary(*conversationId)) {
        state.workspace.setSelectedConversationId(conversationId);
    } else {
        Person person;
        person.userId = userId;
        person.displayName = displayName;
        if (!answered.isEmpty())
            person.directConversationId = answered;
        ContactRecord draft = contactFromPerson(person, SharedServers(state.servers));
        // Without its summary the conversation cannot be shown; the first message opens it.
        draft.directConversationId.reset();
        state.workspace.setSelectedDirectContact(draft);
    }
    state.toasts.success(i18n::translate(
        QStringLiteral("app.page.serverInviteSent"),
        {{QStringLiteral("server"), serverName}, {QStringLiteral("member"), displayName}}));
    co_return true;
}

QCoro::Task<> ConversationActions::reloadFriends()
{
    co_await m_workspace.reloadFriends();
}

bool ConversationActions::current(const QString& conversationId, quint64 generation) const
{
    return generation == m_openGeneration &&
           m_scope.state.conversations.activeConversationId() == conversationId;
}

bool ConversationActions::mayClearLoading(const QString& conversationId, quint64 generation) const
{
    // A newer opening of the same conversation owns the flag now.
    return current(conversationId, generation) ||
           m_scope.state.conversations.activeConversationId() != conversationId;
}

void ConversationActions::openConversation(const std::optional<QString>& conversationId)
{
    state::AppState& state = m_scope.state;
    if (m_joined && m_joined != conversationId)
        m_scope.hub.leaveConversation(*m_joined);
    const bool rejoin = m_joined != conversationId;
    m_joined = conversationId;
    const quint64 generation = ++m_openGeneration;
    state.conversations.setActiveConversation(conversationId);
    if (!conversationId)
        return;
    const QString id = *conversationId;
    if (rejoin)
        m_scope.hub.joinConversation(id);
    state.conversations.setLoading(id, true);
    state.notifications.markConversationNotificationsAsRead(id);
    markConversationRead(m_scope.api, id);
    load(id, generation);
}

QCoro::Task<> ConversationActions::load(QString conversationId, quint64 generation)
{
    QPointer<ConversationActions> self = this;
    m_sentWhileLoading.remove(conversationId);
    // Tasks start eagerly, so the two reads run side by side.
    const std::optional<QString> newest;
    auto summaryTask = conversationApi::getConversation(m_scope.api, conversationId);
    auto pageTask = conversationApi::getMessages(m_scope.api, conversationId, newest, kPageSize);
    auto summary = co_await std::move(summaryTask);
    auto page = co_await std::move(pageTask);
    if (!self)
        co_return;
    state::ConversationStore& store = m_scope.state.conversations;
    if (current(conversationId, generation)) {
        if (summary.ok() && page.ok()) {
            store.upsertConversationSummary(summary.value());
            store.setMessages(conversationId, page.value().messages, page.value().hasMore,
                              page.value().oldestId);
            for (const ConversationMessage& sent : m_sentWhileLoading.take(conversationId))
                store.appendMessage(sent);
            m_scope.voice.refreshConversationVoiceParticipants(conversationId);
        } else {
            qCDebug(lcConversations)
                << "[conversations] history failed, status"
                << (summary.ok() ? page.error().status : summary.error().status);
            m_scope.state.toasts.error(
                i18n::translate(QStringLiteral("social.conversationCenter.historyLoadFailed")));
        }
    }
    if (mayClearLoading(conversationId, generation)) {
        m_sentWhileLoading.remove(conversationId);
        store.setLoading(conversationId, false);
    }
}

QCoro::Task<> ConversationActions::loadOlder(QString conversationId)
{
    QPointer<ConversationActions> self = this;
    state::ConversationStore& store = m_scope.state.conversations;
    const auto before = store.oldestId(conversationId);
    if (store.isLoading(conversationId) || !store.hasMore(conversationId) || !before)
        co_return;
    const quint64 generation = m_openGeneration;
    store.setLoading(conversationId, true);
    auto page =
        co_await conversationApi::getMessages(m_scope.api, conversationId, before, kPageSize);
    if (!self)
        co_return;
    if (current(conversationId, generation)) {
        if (page.ok())
            store.prependMessages(conversationId, page.value().messages, page.value().hasMore,
                                  page.value().oldestId);
        else
            m_scope.state.toasts.error(i18n::translate(
                QStringLiteral("social.conversationCenter.olderMessagesLoadFailed")));
    }
    if (mayClearLoading(conversationId, generation))
        store.setLoading(conversationId, false);
}

void ConversationActions::sendTyping(const QString& conversationId)
{
    m_scope.hub.sendConversationTyping(conversationId);
}

QCoro::Task<bool> ConversationActions::send(std::optional<QString> conversationId,
                                            std::optional<ContactRecord> draftContact,
                                            MessageDraft draft)
{
    QPointer<ConversationActions> self = this;
    state::AppState& state = m_scope.state;
    const auto failed = [&](const service::ApiError& error) {
        // Refused: a block may have changed who can be written to.
        if (error.status == 403)
            reloadFriends();
        state.toasts.error(service::errorMessage(error, QStringLiteral("chat.sendFailed")));
    };

    QString id;
    if (conversationId) {
        id = *conversationId;
    } else {
        if (!draftContact)
            co_return false;
        const QString userId = draftContact->userId;
        auto created = co_await conversationApi::createDirectConversation(m_scope.api, userId);
        if (!self)
            co_return false;
        if (!created.ok()) {
            failed(created.error());
            co_return false;
        }
        id = created.value().id;
        state.conversations.upsertConversationSummary(created.value());
        state.workspace.setSelectedConversationId(id);
        co_await reloadFriends();
        if (!self)
            co_return false;
    }

    conversationApi::ConversationMessageDraft wire;
    wire.content = draft.content;
    wire.linkPreview = draft.linkPreview;
    wire.suppressLinkPreview = draft.suppressLinkPreview;
    auto sent = co_await conversationApi::sendMessage(m_scope.api, id, wire);
    if (!self)
        co_return false;
    if (!sent.ok()) {
        failed(sent.error());
        co_return false;
    }
    state.conversations.appendMessage(sent.value());
    if (state.conversations.isLoading(id))
        m_sentWhileLoading[id].append(sent.value());
    // The list's line and order follow the new last message.
    auto summary = co_await conversationApi::getConversation(m_scope.api, id);
    if (self && summary.ok())
        state.conversations.upsertConversationSummary(summary.value());
    co_return true;
}

QCoro::Task<bool> ConversationActions::addMembers(QString conversationId, QStringList userIds,
                                                  QString name)
{
    QPointer<ConversationActions> self = this;
    state::AppState& state = m_scope.state;
    const auto before = state.conversations.summary(conversationId);
    const bool wasDirect = before && before->type == QLatin1String("direct");
    const std::optional<QString> groupName = nameOrNothing(name);
    auto answer =
        co_await conversationApi::addMembers(m_scope.api, conversationId, userIds, groupName);
    if (!self)
        co_return false;
    if (!answer.ok()) {
        state.toasts.error(
            service::errorMessage(answer.error(), QStringLiteral("social.addMembersFailed")));
        co_return false;
    }
    const ConversationSummary& summary = answer.value();
    state.conversations.upsertConversationSummary(summary);
    state.workspace.setSelectedConversationId(summary.id);
    state.toasts.success(i18n::translate(
        wasDirect ? QStringLiteral("social.conversationCenter.directUpgradedToGroup")
                  : QStringLiteral("social.conversationCenter.membersAdded")));
    co_return true;
}

QCoro::Task<bool> ConversationActions::rename(QString conversationId, QString name)
{
    QPointer<ConversationActions> self = this;
    const QString trimmed = name.trimmed();
    auto answer =
        co_await conversationApi::updateConversation(m_scope.api, conversationId, trimmed);
    if (!self)
        co_return false;
    state::AppState& state = m_scope.state;
    if (!answer.ok()) {
        state.toasts.error(
            service::errorMessage(answer.error(), QStringLiteral("social.groupRenameFailed")));
        co_return false;
    }
    state.conversations.upsertConversationSummary(answer.value());
    state.toasts.success(i18n::translate(QStringLiteral("social.conversationCenter.groupRenamed")));
    co_return true;
}

QCoro::Task<bool> ConversationActions::report(QString conversationId, QString messageId,
                                              QString reason)
{
    QPointer<ConversationActions> self = this;
    const QString trimmed = reason.trimmed().left(kReportReasonLimit);
    auto answer =
        co_await conversationApi::reportMessage(m_scope.api, conversationId, messageId, trimmed);
    if (!self)
        co_return false;
    co_return announceReport(m_scope.state.toasts, answer);
}

} // namespace parlino::actions
