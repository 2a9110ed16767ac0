#pragma once

#include "service/ReplyTracker.h"
#include "service/Result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QUrlQuery>
#include <optional>

class QNetworkAccessManager;

namespace parlino::service {

class Session;

struct ApiRequest
{
    QByteArray method = "GET";
    QString path; // relative to apiBaseUrl, starting with "/"
    QUrlQuery query;
    QJsonValue body = QJsonValue::Undefined; // sent as JSON when defined
    bool retried = false;                    // set when resent after one refresh
};

struct ApiResponse
{
    int status = 0;
    QJsonValue body; // parsed JSON answer; undefined when the answer had no body
};

// The shared authenticated client for every REST call: base apiBaseUrl, JSON in and out, the
// access token renewed when it has less than 45 s left, one retry after a 401, sign-out on an
// unrecoverable 401 and on the platform-wide 403. Failures come back as ApiError values.
class ApiClient : public QObject
{
    Q_OBJECT
public:
    ApiClient(Session& session, QNetworkAccessManager& network, QObject* parent = nullptr);
    ~ApiClient() override;

    // Ends every request in flight as a network failure and refuses new ones, so no coroutine
    // stays suspended on a reply once the interface that owns this client is dropped.
    void close();

    QCoro::Task<Result<ApiResponse>> send(ApiRequest request);

    QCoro::Task<Result<ApiResponse>> get(QString path, QUrlQuery query = {});
    QCoro::Task<Result<ApiResponse>> post(QString path, QJsonValue body = QJsonValue::Undefined);
    QCoro::Task<Result<ApiResponse>> put(QString path, QJsonValue body = QJsonValue::Undefined);
    QCoro::Task<Result<ApiResponse>> patch(QString path, QJsonValue body = QJsonValue::Undefined);
    QCoro::Task<Result<ApiResponse>> del(QString path, QUrlQuery query = {});
    // multipart/form-data with one file part (avatar and media uploads).
    QCoro::Task<Result<ApiResponse>> postFile(QString path, QString fieldName, QString fileName,
                                              QByteArray bytes, QByteArray mimeType);

    static constexpr int kRequestTimeoutMs = 45000;
    static constexpr double kMinValiditySeconds = 45;

private:
    QCoro::Task<Result<ApiResponse>> sendOnce(ApiRequest request, QByteArray multipartBoundary,
                                              QByteArray multipartBody);

    Session& m_session;
    QNetworkAccessManager& m_network;
    ReplyTracker m_replies;
};

} // namespace parlino::service
