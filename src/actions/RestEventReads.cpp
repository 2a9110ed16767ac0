#include "actions/RestEventReads.h"

#include "actions/BackgroundMarkRead.h"
#include "service/ApiClient.h"
#include "service/rest/ConversationApi.h"
#include "service/rest/FriendsApi.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEventReads, "parlino.realtime.reads", QtInfoMsg)

namespace parlino::actions {
namespace {

template <typename T> std::optional<T> valueOrLog(service::Result<T> result, const char* what)
{
    if (result.ok())
        return std::move(result).value();
    qCDebug(lcEventReads) << "[signalr]" << what << "re-read failed, status"
                          << result.error().status;
    return std::nullopt;
}

} // namespace

RestEventReads::RestEventReads(service::ApiClient& api, ServerSnapshotTargets targets)
    : m_api(&api)
    , m_targets(std::move(targets))
{}

QCoro::Task<std::optional<service::FriendsOverview>> RestEventReads::friendsOverview()
{
    QPointer<service::ApiClient> api = m_api;
    if (!api)
        co_return std::nullopt;
    co_return valueOrLog(co_await service::friendsApi::getOverview(api->background()),
                         "friends overview");
}

QCoro::Task<std::optional<service::ConversationSummary>>
RestEventReads::conversationSummary(QString conversationId)
{
    QPointer<service::ApiClient> api = m_api;
    if (!api)
        co_return std::nullopt;
    co_return valueOrLog(
        co_await service::conversationApi::getConversation(api->background(), conversationId),
        "conversation summary");
}

QCoro::Task<std::optional<QList<service::Channel>>>
RestEventReads::loadServerSnapshot(QString serverId)
{
    QPointer<service::ApiClient> api = m_api;
    if (!api)
        co_return std::nullopt;
    co_return valueOrLog(
        co_await actions::loadServerSnapshot(api->background(), serverId, m_targets), "server");
}

void RestEventReads::markNotificationRead(const QString& notificationId)
{
    if (m_api)
        markNotificationReadInBackground(*m_api, notificationId); // runs on by itself
}

} // namespace parlino::actions
