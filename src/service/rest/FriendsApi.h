#pragma once

// Friends, friend requests, blocks and user search.

#include "service/records/SocialRecords.h"
#include "service/rest/RestCall.h"

namespace parlino::service::friendsApi {

QCoro::Task<Result<FriendsOverview>> getOverview(ApiClient& api);
QCoro::Task<Result<QList<UserSearchResult>>> search(ApiClient& api, const QString& text);
// The answers of requests, accepts and blocks are not read: the overview is reloaded after them.
QCoro::Task<Result<Done>> sendRequest(ApiClient& api, const QString& targetUserId);
QCoro::Task<Result<Done>> acceptRequest(ApiClient& api, const QString& friendshipId);
QCoro::Task<Result<Done>> rejectRequest(ApiClient& api, const QString& friendshipId);
QCoro::Task<Result<Done>> cancelRequest(ApiClient& api, const QString& friendshipId);
QCoro::Task<Result<Done>> removeFriend(ApiClient& api, const QString& userId);
QCoro::Task<Result<Done>> blockUser(ApiClient& api, const QString& targetUserId);
QCoro::Task<Result<Done>> unblockUser(ApiClient& api, const QString& userId);

} // namespace parlino::service::friendsApi
