#include "service/rest/NotificationApi.h"

namespace parlino::service::notificationApi {

using rest::request;

QJsonObject ReadMark::toJson() const
{
    QJsonObject body;
    if (!notificationIds.isEmpty())
        body.insert("notificationIds", QJsonArray::fromStringList(notificationIds));
    if (channelId)
        body.insert("channelId", *channelId);
    if (conversationId)
        body.insert("conversationId", *conversationId);
    if (markAll)
        body.insert("markAll", true);
    return body;
}

QCoro::Task<Result<QJsonValue>> getNotifications(ApiClient& api)
{
    return rest::call<QJsonValue>(api, request("GET", "/notifications"), &rest::decodeRaw);
}

QCoro::Task<Result<QJsonValue>> getUnreadCount(ApiClient& api)
{
    return rest::call<QJsonValue>(api, request("GET", "/notifications/unread-count"),
                                  &rest::decodeRaw);
}

QCoro::Task<Result<QJsonValue>> getChannelTagCounts(ApiClient& api)
{
    return rest::call<QJsonValue>(api, request("GET", "/notifications/channel-tag-counts"),
                                  &rest::decodeRaw);
}

QCoro::Task<Result<CenterAnswers>> getCenter(ApiClient& api)
{
    // Tasks start when created, so the three requests are in flight together.
    auto notifications = getNotifications(api);
    auto unread = getUnreadCount(api);
    auto tags = getChannelTagCounts(api);
    Result<QJsonValue> n = co_await notifications;
    Result<QJsonValue> u = co_await unread;
    Result<QJsonValue> t = co_await tags;
    for (const Result<QJsonValue>* r : {&n, &u, &t}) {
        if (!r->ok())
            co_return r->error();
    }
    co_return CenterAnswers{n.value(), u.value(), t.value()};
}

QCoro::Task<Result<Done>> markRead(ApiClient& api, const ReadMark& mark)
{
    const QJsonObject body = mark.toJson();
    if (body.isEmpty())
        return rest::refuse<Done>(QStringLiteral("nothing to mark read"));
    return rest::fetchNone(api, request("POST", "/notifications/read", body));
}

QCoro::Task<Result<Done>> markAsRead(ApiClient& api, const QStringList& notificationIds)
{
    ReadMark mark;
    mark.notificationIds = notificationIds;
    return markRead(api, mark);
}

QCoro::Task<Result<Done>> markChannelAsRead(ApiClient& api, const QString& channelId)
{
    ReadMark mark;
    mark.channelId = channelId;
    return markRead(api, mark);
}

QCoro::Task<Result<Done>> markConversationAsRead(ApiClient& api, const QString& conversationId)
{
    ReadMark mark;
    mark.conversationId = conversationId;
    return markRead(api, mark);
}

QCoro::Task<Result<Done>> markAllAsRead(ApiClient& api)
{
    ReadMark mark;
    mark.markAll = true;
    return markRead(api, mark);
}

} // namespace parlino::service::notificationApi
