#include "service/rest/InviteApi.h"

namespace parlino::service::inviteApi {

using rest::segment;

QCoro::Task<Result<InvitePreview>> get(ApiClient& api, const QString& code)
{
    return rest::fetchRecord<InvitePreview>(api, rest::request("GET", "/invites/" + segment(code)));
}

QCoro::Task<Result<Server>> join(ApiClient& api, const QString& code)
{
    return rest::fetchRecord<Server>(api,
                                     rest::request("POST", "/invites/" + segment(code) + "/join"));
}

} // namespace parlino::service::inviteApi
