#include "actions/ProfileActions.h"

#include "service/ErrorMessage.h"
#include "service/rest/ConversationApi.h"
#include "service/rest/UserApi.h"
#include "state/AppState.h"

#include <QPointer>

namespace parlino::actions {

namespace {

std::optional<QString> listedDirectConversation(const state::AppState& state, const QString& userId)
{
    for (const service::Friend& entry : state.friends.friends()) {
        if (entry.userId == userId && entry.directConversationId)
            return entry.directConversationId;
    }
    for (const service::ConversationSummary& summary : state.conversations.summaries()) {
        if (summary.type != QLatin1String("direct"))
            continue;
        for (const service::ConversationMember& member : summary.members) {
            if (member.userId == userId)
                return summary.id;
        }
    }
    return std::nullopt;
}

} // namespace

ProfileActions::ProfileActions(Scope scope, QObject* parent)
    : QObject(parent)
    , m_scope(scope)
{}

QCoro::Task<service::Result<service::UserNote>> ProfileActions::loadNote(QString userId)
{
    co_return co_await service::userApi::getNote(m_scope.api, userId);
}

QCoro::Task<service::Result<service::UserNote>> ProfileActions::saveNote(QString userId,
                                                                         QString content)
{
    co_return co_await service::userApi::saveNote(m_scope.api, userId, content);
}

QCoro::Task<service::Result<service::ProfileSummary>> ProfileActions::loadSummary(QString userId)
{
    co_return co_await service::userApi::getProfileSummary(m_scope.api, userId);
}

QCoro::Task<bool> ProfileActions::openDirectConversation(QString userId,
                                                         std::optional<QString> knownId)
{
    QPointer<ProfileActions> self = this;
    state::AppState& state = m_scope.state;
    std::optional<QString> conversationId =
        knownId ? knownId : listedDirectConversation(state, userId);
    if (!conversationId || !state.conversations.summary(*conversationId)) {
        // Creating answers the existing conversation when there is one, so a known id that the
        // list does not hold yet is read the same way.
        auto created =
            co_await service::conversationApi::createDirectConversation(m_scope.api, userId);
        if (!self)
            co_return false;
        if (!created.ok()) {
            state.toasts.error(service::errorMessage(
                created.error(), QStringLiteral("social.directMessageOpenFailed")));
            co_return false;
        }
        state.conversations.upsertConversationSummary(created.value());
        conversationId = created.value().id;
    }
    state.workspace.setActiveWorkspace(state::Workspace::Friends);
    state.workspace.setSelectedConversationId(conversationId);
    co_return true;
}

} // namespace parlino::actions
