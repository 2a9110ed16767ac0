#include "service/rest/FriendsApi.h"

namespace parlino::service::friendsApi {

using rest::fetchNone;
using rest::request;
using rest::segment;

QCoro::Task<Result<FriendsOverview>> getOverview(ApiClient& api)
{
    return rest::fetchRecord<FriendsOverview>(api, request("GET", "/friends"));
}

QCoro::Task<Result<QList<UserSearchResult>>> search(ApiClient& api, const QString& text)
{
    QUrlQuery query;
    rest::addQuery(query, "q", text);
    return rest::fetchList<UserSearchResult>(
        api, request("GET", "/friends/search", QJsonValue::Undefined, query));
}

QCoro::Task<Result<Done>> sendRequest(ApiClient& api, const QString& targetUserId)
{
    return fetchNone(
        api, request("POST", "/friends/requests", QJsonObject{{"targetUserId", targetUserId}}));
}

QCoro::Task<Result<Done>> acceptRequest(ApiClient& api, const QString& friendshipId)
{
    return fetchNone(api,
                     request("POST", "/friends/requests/" + segment(friendshipId) + "/accept"));
}

QCoro::Task<Result<Done>> rejectRequest(ApiClient& api, const QString& friendshipId)
{
    return fetchNone(api,
                     request("POST", "/friends/requests/" + segment(friendshipId) + "/reject"));
}

QCoro::Task<Result<Done>> cancelRequest(ApiClient& api, const QString& friendshipId)
{
    return fetchNone(api, request("DELETE", "/friends/requests/" + segment(friendshipId)));
}

QCoro::Task<Result<Done>> removeFriend(ApiClient& api, const QString& userId)
{
    return fetchNone(api, request("DELETE", "/friends/" + segment(userId)));
}

QCoro::Task<Result<Done>> blockUser(ApiClient& api, const QString& targetUserId)
{
    return fetchNone(
        api, request("POST", "/friends/blocks", QJsonObject{{"targetUserId", targetUserId}}));
}

QCoro::Task<Result<Done>> unblockUser(ApiClient& api, const QString& userId)
{
    return fetchNone(api, request("DELETE", "/friends/blocks/" + segment(userId)));
}

} // namespace parlino::service::friendsApi
