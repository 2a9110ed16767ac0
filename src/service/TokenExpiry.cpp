#include "service/TokenExpiry.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace parlino::service {

std::optional<double> decodeTokenExpiry(const QString& token)
{
    const QStringList parts = token.split(u'.');
    if (parts.size() < 2)
        return std::nullopt;
    QByteArray payload = parts.at(1).toLatin1();
    payload.replace('-', '+').replace('_', '/');
    while (payload.size() % 4 != 0)
        payload.append('=');
    const auto decoded =
        QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded);
    const QJsonValue exp = doc.object().value(QStringLiteral("exp"));
    if (!doc.isObject() || !exp.isDouble())
        return std::nullopt;
    return exp.toDouble();
}

bool isTokenExpiring(const QString& token, double minValiditySeconds, double nowSeconds)
{
    const auto exp = decodeTokenExpiry(token);
    if (!exp || *exp == 0)
        return false;
    return *exp - nowSeconds <= minValiditySeconds;
}

bool isTokenExpiring(const QString& token, double minValiditySeconds)
{
    return isTokenExpiring(token, minValiditySeconds, currentEpochSeconds());
}

double currentEpochSeconds()
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace parlino::service
