#include "service/rest/AuthApi.h"

namespace parlino::service::authApi {

QCoro::Task<Result<SessionResponse>> registerAccount(ApiClient& api,
                                                     const Registration& registration)
{
    QJsonObject body{{"username", registration.username},
                     {"email", registration.email},
                     {"password", registration.password},
                     {"acceptedLegalDocuments", json::write(registration.acceptedLegalDocuments)}};
    if (!registration.displayName.isEmpty())
        body.insert("displayName", registration.displayName);
    return rest::fetchRecord<SessionResponse>(api, rest::request("POST", "/auth/register", body));
}

QCoro::Task<Result<SessionResponse>> login(ApiClient& api, const QString& identifier,
                                           const QString& password)
{
    return rest::fetchRecord<SessionResponse>(
        api, rest::request("POST", "/auth/login",
                           QJsonObject{{"identifier", identifier}, {"password", password}}));
}

QCoro::Task<Result<SessionResponse>> exchangeHandoff(ApiClient& api, const QString& code)
{
    return rest::fetchRecord<SessionResponse>(
        api, rest::request("POST", "/auth/handoff/exchange", QJsonObject{{"code", code}}));
}

QCoro::Task<Result<SessionResponse>> refresh(ApiClient& api, const QString& refreshToken)
{
    return rest::fetchRecord<SessionResponse>(
        api, rest::request("POST", "/auth/refresh", QJsonObject{{"token", refreshToken}}));
}

} // namespace parlino::service::authApi
