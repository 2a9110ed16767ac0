#pragma once

#include "service/ReplyTracker.h"
#include "service/Result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QList>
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
    QJsonValue body;         // parsed JSON answer; undefined when the answer had no body
    qsizetype bodyBytes = 0; // size of the answer as received
};

// Answers at least this large are parsed and read into records on a worker thread: a large
// server's member list takes long enough to stall the interface otherwise.
inline constexpr qsizetype kOffThreadAnswerBytes = 512 * 1024;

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
    // stays suspended on a reply once the interface that owns this client is dropped. The
    // background clients close with it.
    void close();

    // The client for calls that only keep the client or the service up to date (re-reads after
    // hub events, read marks), with the rules of Session::authorizedFetch: nothing is sent
    // without a stored token, the token must have minValiditySeconds left, a 401 is sent once
    // more after a forced renewal, and a failure stays a failure: it never signs the user out.
    ApiClient& background(double minValiditySeconds = 60);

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
    ApiClient(Session& session, QNetworkAccessManager& network,
              std::optional<double> backgroundMinValidity, QObject* parent);
    QCoro::Task<Result<ApiResponse>> sendOnce(ApiRequest request, QByteArray multipartBoundary,
                                              QByteArray multipartBody);

    Session& m_session;
    QNetworkAccessManager& m_network;
    ReplyTracker m_replies;
    // Set on a background client: the validity its token needs.
    std::optional<double> m_backgroundMinValidity;
    QList<ApiClient*> m_background; // children
};

} // namespace parlino::service
