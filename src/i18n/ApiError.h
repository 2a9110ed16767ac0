#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace parlino::i18n {

// A failed service call as the HTTP client reports it. `noResponse` means the request never got an
// answer (connection refused, DNS, TLS, timeout); otherwise `status` is the HTTP status and `body`
// the JSON object the service answered with, when it answered with one.
struct ApiError
{
    int status = 0;
    bool noResponse = false;
    std::optional<QJsonObject> body;
    // Read from the body: a dotted service code such as "auth.invalid_credentials", a
    // human-readable message and named values; empty when absent or of the wrong type.
    QString code;
    QString message;
    QJsonObject metadata;

    static ApiError network();
    // Tolerant: a body that is not a JSON object is kept as no body.
    static ApiError fromResponse(int status, const QByteArray& body);
    static ApiError fromBody(int status, const QJsonObject& body);
};

// The parsed body the failure carries, or nothing.
std::optional<QJsonObject> errorBody(const ApiError& failure);
// The dictionary text for "errors.api.<code>" with the metadata as values; nothing when the code
// is empty or the dictionary has no such entry.
std::optional<QString> apiErrorMessage(const QString& code, const QJsonObject& metadata = {});
// One user-facing sentence for a failed call: the service code's text when known, the network
// text when no response arrived, else the caller's fallback filled with its values. The service's
// own `message` is never shown.
QString errorMessage(const ApiError& failure,
                     const QString& fallbackKey = QStringLiteral("errors.common.unexpected"),
                     const QVariantMap& fallbackValues = {});

// Metadata entries as message values: numbers stay numbers, nulls are dropped, the rest is text.
QVariantMap metadataValues(const QJsonObject& metadata);

} // namespace parlino::i18n
