/*
 * Turns an ApiError into one translated sentence. errorMessage takes the code and metadata from
 * the failure, or else from its body. It asks apiErrorMessage for the dictionary text, with
 * metadataValues supplying the placeholders, and otherwise falls back to the network text or the
 * caller's key.
 */
#include "service/ErrorMessage.h"

#include "i18n/Dictionary.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace parlino::service {

std::optional<QJsonObject> errorBody(const service::ApiError& failure)
{
    if (!failure.body.isObject())
        return std::nullopt;
    return failure.body.toObject();
}

QVariantMap metadataValues(const QJsonObject& metadata)
{
    QVariantMap values;
    for (auto it = metadata.begin(); it != metadata.end(); ++it) {
        const QJsonValue value = it.value();
        switch (value.type()) {
        case QJsonValue::Double:
            // Numbers keep a numeric QVariant, while booleans become the words "true" and "false".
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
            // Arrays and objects become compact JSON text, so [1, 2] arrives as the string
            // "[1,2]".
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
            // Null and undefined entries are left out of the map rather than given an empty value.
            break;
        }
    }
    return values;
}

std::optional<QString> apiErrorMessage(const QString& code, const QJsonObject& metadata)
{
    if (code.isEmpty())
        return std::nullopt;
    const QString key = QStringLiteral("errors.api.") + code;
    const QString text = i18n::translate(key, metadataValues(metadata));
    // When translate returns the key itself, the dictionary is taken to have no such entry.
    if (text == key)
        return std::nullopt;
    return text;
}

QString errorMessage(const service::ApiError& failure, const QString& fallbackKey,
                     const QVariantMap& fallbackValues)
{
    // The code and metadata count only when they came in a body from the service.
    if (const auto body = errorBody(failure)) {
        // Fields already set on the failure win, and the body is read only for those that are
        // empty.
        QString code = failure.code;
        if (code.isEmpty())
            code = body->value(QLatin1String("code")).toString();
        QJsonObject metadata = failure.metadata;
        if (metadata.isEmpty())
            metadata = body->value(QLatin1String("metadata")).toObject();
        // A known code wins even over noResponse; without one, a missing response gives the
        // network text before the caller's fallback.
        if (auto text = apiErrorMessage(code, metadata))
            return *text;
    }
    if (failure.noResponse)
        return i18n::translate(QStringLiteral("errors.common.network"));
    return i18n::translate(fallbackKey, fallbackValues);
}

} // namespace parlino::service
