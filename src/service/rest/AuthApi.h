#pragma once

// Sign-in, registration, hand-off exchange and token refresh.

#include "service/records/MiscRecords.h"
#include "service/records/UserRecords.h"
#include "service/rest/RestCall.h"

namespace parlino::service::authApi {

struct Registration
{
    QString username;
    QString displayName; // left out when empty
    QString email;
    QString password;
    QList<AcceptedLegalDocument> acceptedLegalDocuments;
};

// "register" is a keyword in C++.
QCoro::Task<Result<SessionResponse>> registerAccount(ApiClient& api,
                                                     const Registration& registration);
// identifier: user name or e-mail address.
QCoro::Task<Result<SessionResponse>> login(ApiClient& api, const QString& identifier,
                                           const QString& password);
QCoro::Task<Result<SessionResponse>> exchangeHandoff(ApiClient& api, const QString& code);
QCoro::Task<Result<SessionResponse>> refresh(ApiClient& api, const QString& refreshToken);

} // namespace parlino::service::authApi
