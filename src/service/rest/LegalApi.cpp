#include "service/rest/LegalApi.h"

namespace parlino::service::legalApi {

QCoro::Task<Result<LegalCatalog>> getCatalog(ApiClient& api)
{
    return rest::fetchRecord<LegalCatalog>(api, rest::request("GET", "/legal/catalog"));
}

} // namespace parlino::service::legalApi
