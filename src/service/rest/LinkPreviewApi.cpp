#include "service/rest/LinkPreviewApi.h"

namespace parlino::service::linkPreviewApi {

QCoro::Task<Result<LinkPreview>> resolve(ApiClient& api, const QString& url)
{
    return rest::fetchRecord<LinkPreview>(
        api, rest::request("POST", "/link-previews/resolve", QJsonObject{{"url", url}}));
}

} // namespace parlino::service::linkPreviewApi
