#include "service/rest/UserApi.h"

namespace parlino::service::userApi {

using rest::fetchList;
using rest::fetchRecord;
using rest::request;
using rest::segment;

QCoro::Task<Result<CurrentUser>> updateMe(ApiClient& api, const ProfileUpdate& update)
{
    QJsonObject body;
    if (update.displayName)
        body.insert("displayName", *update.displayName);
    if (update.status)
        body.insert("status", *update.status);
    if (update.allowDirectMessagesFromNonFriends)
        body.insert("allowDirectMessagesFromNonFriends", *update.allowDirectMessagesFromNonFriends);
    return fetchRecord<CurrentUser>(api, request("PATCH", "/users/me", body));
}

QCoro::Task<Result<UploadSession>> createAvatarUploadSession(ApiClient& api,
                                                             const UploadFileInfo& file)
{
    return fetchRecord<UploadSession>(
        api, request("POST", "/users/me/avatar/upload-session", file.toJson()));
}

QCoro::Task<Result<CurrentUser>> finalizeAvatarUpload(ApiClient& api, const QString& objectKey)
{
    return fetchRecord<CurrentUser>(
        api, request("POST", "/users/me/avatar/complete", QJsonObject{{"objectKey", objectKey}}));
}

QCoro::Task<Result<CurrentUser>> deleteAvatar(ApiClient& api)
{
    return fetchRecord<CurrentUser>(api, request("DELETE", "/users/me/avatar"));
}

QCoro::Task<Result<QList<CustomEmoji>>> getEmojis(ApiClient& api)
{
    return fetchList<CustomEmoji>(api, request("GET", "/users/me/emojis"));
}

QCoro::Task<Result<ProfileSummary>> getProfileSummary(ApiClient& api, const QString& userId)
{
    return fetchRecord<ProfileSummary>(api,
                                       request("GET", "/users/" + segment(userId) + "/profile"));
}

QCoro::Task<Result<UserNote>> getNote(ApiClient& api, const QString& userId)
{
    return fetchRecord<UserNote>(api, request("GET", "/users/" + segment(userId) + "/note"));
}

QCoro::Task<Result<UserNote>> saveNote(ApiClient& api, const QString& userId,
                                       const QString& content)
{
    return fetchRecord<UserNote>(api, request("PUT", "/users/" + segment(userId) + "/note",
                                              QJsonObject{{"content", content.trimmed()}}));
}

} // namespace parlino::service::userApi
