#pragma once

// The signed-in user's own record, avatar and emoji, and other users' profiles and notes.

#include "service/records/MiscRecords.h"
#include "service/records/UserRecords.h"
#include "service/rest/RestCall.h"

namespace parlino::service::userApi {

// Only the fields that are set are sent.
struct ProfileUpdate
{
    std::optional<QString> displayName;
    std::optional<QString> status;
    std::optional<bool> allowDirectMessagesFromNonFriends;
};

QCoro::Task<Result<CurrentUser>> updateMe(ApiClient& api, const ProfileUpdate& update);
QCoro::Task<Result<UploadSession>> createAvatarUploadSession(ApiClient& api,
                                                             const UploadFileInfo& file);
QCoro::Task<Result<CurrentUser>> finalizeAvatarUpload(ApiClient& api, const QString& objectKey);
QCoro::Task<Result<CurrentUser>> deleteAvatar(ApiClient& api);
// Custom emoji usable outside servers, in direct messages.
QCoro::Task<Result<QList<CustomEmoji>>> getEmojis(ApiClient& api);
QCoro::Task<Result<ProfileSummary>> getProfileSummary(ApiClient& api, const QString& userId);
QCoro::Task<Result<UserNote>> getNote(ApiClient& api, const QString& userId);
// The note is sent trimmed.
QCoro::Task<Result<UserNote>> saveNote(ApiClient& api, const QString& userId,
                                       const QString& content);

} // namespace parlino::service::userApi
