#include "service/rest/RestCodec.h"

#include <QUrl>

namespace parlino::service {

QJsonObject UploadFileInfo::toJson() const
{
    return {{QStringLiteral("fileName"), fileName},
            {QStringLiteral("contentType"), contentType},
            {QStringLiteral("size"), size}};
}

namespace rest {

QString segment(const QString& value)
{
    // Dots are unreserved, so percent-encoding leaves them alone; spelled out, "." and ".." no
    // longer stand for this or the parent segment.
    if (value == QLatin1String(".") || value == QLatin1String(".."))
        return QStringLiteral("%2E").repeated(value.size());
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

ApiRequest request(QByteArray method, QString path, QJsonValue body, QUrlQuery query)
{
    ApiRequest r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.body = std::move(body);
    r.query = std::move(query);
    return r;
}

void addQuery(QUrlQuery& query, const QString& key, const std::optional<QString>& value)
{
    if (!value || value->isEmpty())
        return;
    // QUrlQuery takes values half-encoded: it would decode "%41" and leave "+" to mean a space.
    QString escaped = *value;
    escaped.replace(QLatin1Char('%'), QLatin1String("%25"));
    escaped.replace(QLatin1Char('+'), QLatin1String("%2B"));
    query.addQueryItem(key, escaped);
}

void addQueryNumber(QUrlQuery& query, const QString& key, std::optional<int> value)
{
    if (value)
        query.addQueryItem(key, QString::number(*value));
}

QUrlQuery reactionQuery(const ReactionKey& key)
{
    QUrlQuery query;
    addQuery(query, "customEmojiId", key.customEmojiId);
    addQuery(query, "unicodeEmoji", key.unicodeEmoji);
    return query;
}

Result<ReactionsAnswer> decodeReactions(const ApiResponse& response)
{
    QList<ReactionSummary> reactions;
    if (!response.body.isObject() ||
        !json::read(response.body.toObject().value(QLatin1String("reactions")), reactions))
        return ReactionsAnswer();
    return ReactionsAnswer(std::move(reactions));
}

Result<Done> decodeNone(const ApiResponse&)
{
    return Done{};
}

Result<QJsonValue> decodeRaw(const ApiResponse& response)
{
    return response.body;
}

Result<QList<ChannelMessage>> decodePins(const ApiResponse& response)
{
    return PinList::fromJson(response.body).messages;
}

Result<MessageSearchPage> decodeSearch(const ApiResponse& response)
{
    return MessageSearchPage::fromJson(response.body);
}

Result<std::optional<ChannelMessage>> decodePinned(const ApiResponse& response)
{
    if (!response.body.isObject())
        return std::optional<ChannelMessage>();
    return std::optional<ChannelMessage>(ChannelMessage::fromJson(response.body));
}

Result<QString> decodeAccessUrl(const ApiResponse& response)
{
    const QString url = AttachmentAccess::fromJson(response.body).url;
    if (url.isEmpty())
        return ApiError::client(QStringLiteral("answer has no url"));
    return url;
}

} // namespace rest
} // namespace parlino::service
