#pragma once

// Resolves the preview of a link typed in the composer.

#include "service/records/MessageRecords.h"
#include "service/rest/RestCall.h"

namespace parlino::service::linkPreviewApi {

// A caller that no longer needs the answer (the text changed) drops it by its own guard.
QCoro::Task<Result<LinkPreview>> resolve(ApiClient& api, const QString& url);

} // namespace parlino::service::linkPreviewApi
