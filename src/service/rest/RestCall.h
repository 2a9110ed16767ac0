#pragma once

// How a REST module operation runs: send one request through the shared client, then read the
// answer with one decoder. A failure of the client comes back unchanged.

#include "service/ApiClient.h"
#include "service/rest/RestCodec.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

namespace parlino::service::rest {

template <typename T> using Decoder = Result<T> (*)(const ApiResponse&);

template <typename T>
QCoro::Task<Result<T>> call(ApiClient& api, ApiRequest request, Decoder<T> decode)
{
    Result<ApiResponse> response = co_await api.send(std::move(request));
    if (!response.ok())
        co_return response.error();
    if (response.value().bodyBytes < kOffThreadAnswerBytes)
        co_return decode(response.value());
    // Reading records touches nothing shared, so a large answer is read on a worker.
    co_return co_await QtConcurrent::run(decode, response.value());
}

template <json::Record T> QCoro::Task<Result<T>> fetchRecord(ApiClient& api, ApiRequest request)
{
    return call<T>(api, std::move(request), &decodeRecord<T>);
}

template <json::Record T>
QCoro::Task<Result<QList<T>>> fetchList(ApiClient& api, ApiRequest request)
{
    return call<QList<T>>(api, std::move(request), &decodeList<T>);
}

inline QCoro::Task<Result<Done>> fetchNone(ApiClient& api, ApiRequest request)
{
    return call<Done>(api, std::move(request), &decodeNone);
}

// A task that fails at once, for arguments that cannot form a valid request.
template <typename T> QCoro::Task<Result<T>> refuse(QString why)
{
    co_return ApiError::client(std::move(why));
}

} // namespace parlino::service::rest
