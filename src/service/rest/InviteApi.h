#pragma once

// Invite codes: preview and join.

#include "service/records/ServerRecords.h"
#include "service/rest/RestCall.h"

namespace parlino::service::inviteApi {

QCoro::Task<Result<InvitePreview>> get(ApiClient& api, const QString& code);
// A member joining again fails with the service code invites.already_member.
QCoro::Task<Result<Server>> join(ApiClient& api, const QString& code);

} // namespace parlino::service::inviteApi
