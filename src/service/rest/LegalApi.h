#pragma once

// The catalogue of legal documents shown at registration.

#include "service/records/MiscRecords.h"
#include "service/rest/RestCall.h"

namespace parlino::service::legalApi {

QCoro::Task<Result<LegalCatalog>> getCatalog(ApiClient& api);

} // namespace parlino::service::legalApi
