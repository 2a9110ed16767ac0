#pragma once

// The pure half of the REST modules: building requests (paths, queries, bodies) and reading
// answers into records. Nothing here sends anything, so all of it can be checked on its own.

#include "service/ApiClient.h"
#include "service/Result.h"
#include "service/records/JsonFields.h"
#include "service/records/MessageRecords.h"

#include <QJsonArray>
#include <QString>
#include <QUrlQuery>
#include <optional>

namespace parlino::service {

// What an upload-session request says about the file about to be sent.
struct UploadFileInfo
{
    QString fileName;
    QString contentType;
    qint64 size = 0;

    QJsonObject toJson() const;
};

namespace rest {

// Percent-encodes an id or code for use as one path segment, so that no value can add path
// segments ("/", "..") or start a query; ordinary ids are unchanged.
QString segment(const QString& value);

ApiRequest request(QByteArray method, QString path, QJsonValue body = QJsonValue::Undefined,
                   QUrlQuery query = {});

// Query values are added only when they have one. '%' and '+' are escaped so that free text
// (a search for "c++" or "100%") reaches the service as typed.
void addQuery(QUrlQuery& query, const QString& key, const std::optional<QString>& value);
void addQueryNumber(QUrlQuery& query, const QString& key, std::optional<int> value);

// A reaction key as the query of a detail lookup.
QUrlQuery reactionQuery(const ReactionKey& key);

template <json::Record T> Result<T> decodeRecord(const ApiResponse& response)
{
    if (!response.body.isObject())
        return ApiError::client(QStringLiteral("answer is not an object"));
    return T::fromJson(response.body);
}

template <json::Record T> Result<QList<T>> decodeList(const ApiResponse& response)
{
    QList<T> items;
    if (!json::read(response.body, items))
        return ApiError::client(QStringLiteral("answer is not an array"));
    return items;
}

Result<Done> decodeNone(const ApiResponse& response);
// The body as sent, for answers another layer normalises.
Result<QJsonValue> decodeRaw(const ApiResponse& response);
// The answer of adding or removing a reaction: its "reactions" list. The change succeeded
// whatever the body holds, so an answer without that list is nothing, not a failure.
Result<ReactionsAnswer> decodeReactions(const ApiResponse& response);
// Pinned messages: a bare array, or one wrapped as "messages" or "items"; any other answer
// holds none.
Result<QList<ChannelMessage>> decodePins(const ApiResponse& response);
// A page of search results in any of the shapes MessageSearchPage reads; never fails.
Result<MessageSearchPage> decodeSearch(const ApiResponse& response);
// The pinned or unpinned message, or nothing when the service sent none.
Result<std::optional<ChannelMessage>> decodePinned(const ApiResponse& response);
// The "url" of an attachment access answer; an answer without one is an error.
Result<QString> decodeAccessUrl(const ApiResponse& response);

} // namespace rest
} // namespace parlino::service
