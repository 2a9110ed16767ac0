/*
 * Builds ApiError values from a missing response, a raw reply or an already parsed JSON object,
 * and turns them into one translated sentence. fromResponse parses the bytes and hands an object
 * to fromBody, which copies code, message and metadata out of it. errorMessage then tries the
 * dictionary entry for the code, with metadataValues supplying its slot values, before falling
 * back to the network text and then the caller's fallback.
 */
#include "i18n/ApiError.h"

#include "i18n/Dictionary.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace parlino::i18n {

ApiError ApiError::network()
{
    ApiError error;
    error.noResponse = true;
    return error;
}

// A parse error or a document that is not an object (an array, say) gives an error with only the
// status set, so body stays empty and errorMessage never looks up a code.
ApiError ApiError::fromResponse(int status, const QByteArray& body)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        ApiError error;
        error.status = status;
        return error;
    }
    return fromBody(status, document.object());
}

// Missing or wrongly typed fields read as an empty string or empty object, because
// QJsonValue::toString and toObject return those defaults.
ApiError ApiError::fromBody(int status, const QJsonObject& body)
{
    ApiError error;
    error.status = status;
    error.body = body;
    error.code = body.value(QLatin1String("code")).toString();
    error.message = body.value(QLatin1String("message")).toString();
    error.metadata = body.value(QLatin1String("metadata")).toObject();
    return error;
}

std::optional<QJsonObject> errorBody(const ApiError& failure)
{
    return failure.body;
}

// Arrays and objects become compact JSON text, e.g. [1,2] gives "[1,2]"; a dropped null leaves its
// slot to the dictionary's missing-value handling.
QVariantMap metadataValues(const QJsonObject& metadata)
{
    QVariantMap values;
    for (auto it = metadata.begin(); it != metadata.end(); ++it) {
        const QJsonValue value = it.value();
        switch (value.type()) {
        case QJsonValue::Double:
            values.insert(it.key(), value.toDouble());
            break;
        case QJsonValue::String:
            values.insert(it.key(), value.toString());
            break;
        case QJsonValue::Bool:
            values.insert(it.key(),
                          value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
            break;
        case QJsonValue::Array:
            values.insert(
                it.key(),
                QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)));
            break;
        case QJsonValue::Object:
            values.insert(
                it.key(),
                QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)));
            break;
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            break;
        }
    }
    return values;
}

std::optional<QString> apiErrorMessage(const QString& code, const QJsonObject& metadata)
{
    if (code.isEmpty())
        return std::nullopt;
    // translate gives back the key itself when no usable entry exists, so equality with the key is
    // the signal that the code is unknown.
    const QString key = QStringLiteral("errors.api.") + code;
    const QString text = translate(key, metadataValues(metadata));
    if (text == key)
        return std::nullopt;
    return text;
}

QString errorMessage(const ApiError& failure, const QString& fallbackKey,
                     const QVariantMap& fallbackValues)
{
    // The code is tried only when a JSON body arrived; without a body the code is empty anyway.
    if (failure.body) {
        if (auto text = apiErrorMessage(failure.code, failure.metadata))
            return *text;
    }
    if (failure.noResponse)
        return translate(QStringLiteral("errors.common.network"));
    return translate(fallbackKey, fallbackValues);
}

} // namespace parlino::i18n
