#pragma once

#include "service/Result.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace parlino::service {

// The parsed JSON object the service answered a failed call with, or nothing.
std::optional<QJsonObject> errorBody(const service::ApiError& failure);
// The dictionary text for "errors.api.<code>" with the metadata as values; nothing when the code
// is empty or the dictionary has no such entry.
std::optional<QString> apiErrorMessage(const QString& code, const QJsonObject& metadata = {});
// One user-facing sentence for a failed call: the service code's text when known, the network
// text when no response arrived, else the caller's fallback filled with its values. The service's
// own `message` is never shown.
QString errorMessage(const service::ApiError& failure,
                     const QString& fallbackKey = QStringLiteral("errors.common.unexpected"),
                     const QVariantMap& fallbackValues = {});

// Metadata entries as message values: numbers stay numbers, nulls are dropped, the rest is text.
QVariantMap metadataValues(const QJsonObject& metadata);

} // namespace parlino::service
