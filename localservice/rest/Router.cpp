#include "rest/Router.h"

#include "core/Core.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace ls {

namespace {
constexpr qsizetype kMaxJsonBody = 1024 * 1024;

bool matchPath(const QStringList& pattern, const QStringList& parts, QHash<QString, QString>& out)
{
    if (pattern.size() != parts.size())
        return false;
    QHash<QString, QString> params;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString& p = pattern[i];
        if (p.startsWith('{')) {
            if (parts[i].isEmpty())
                return false;
            params.insert(p.mid(1, p.size() - 2), parts[i]);
        } else if (p != parts[i]) {
            return false;
        }
    }
    out = params;
    return true;
}
} // namespace

QByteArray Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString BodyReader::text(const QString& field, int maxLength)
{
    const QJsonValue value = m_body.value(field);
    if (!value.isString()) {
        fail(errors::badField(field, value.isUndefined() || value.isNull() ? "required"
                                                                           : "must be a string"));
        return {};
    }
    const QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty()) {
        fail(errors::badField(field, "required"));
        return {};
    }
    if (trimmed.size() > maxLength) {
        fail(errors::badField(field, QStringLiteral("at most %1 characters").arg(maxLength)));
        return {};
    }
    return trimmed;
}

std::optional<QString> BodyReader::optionalText(const QString& field, int maxLength)
{
    const QJsonValue value = m_body.value(field);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString()) {
        fail(errors::badField(field, "must be a string"));
        return std::nullopt;
    }
    const QString trimmed = value.toString().trimmed();
    if (trimmed.size() > maxLength) {
        fail(errors::badField(field, QStringLiteral("at most %1 characters").arg(maxLength)));
        return std::nullopt;
    }
    return trimmed;
}

bool BodyReader::boolean(const QString& field, bool fallback)
{
    return optionalBoolean(field).value_or(fallback);
}

std::optional<bool> BodyReader::optionalBoolean(const QString& field)
{
    const QJsonValue value = m_body.value(field);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool()) {
        fail(errors::badField(field, "must be a boolean"));
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<qint64> BodyReader::optionalInteger(const QString& field, qint64 min, qint64 max)
{
    const QJsonValue value = m_body.value(field);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const double number = value.toDouble();
    if (!value.isDouble() || number != double(qint64(number)) || number < double(min) ||
        number > double(max)) {
        fail(errors::badField(
            field, QStringLiteral("must be a whole number from %1 to %2").arg(min).arg(max)));
        return std::nullopt;
    }
    return qint64(number);
}

QStringList BodyReader::textList(const QString& field, bool required)
{
    const QJsonValue value = m_body.value(field);
    if ((value.isUndefined() || value.isNull()) && !required)
        return {};
    if (!value.isArray()) {
        fail(errors::badField(field, "must be an array of strings"));
        return {};
    }
    QStringList out;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString()) {
            fail(errors::badField(field, "must be an array of strings"));
            return {};
        }
        out << item.toString();
    }
    return out;
}

QJsonArray BodyReader::objectList(const QString& field, bool required)
{
    const QJsonValue value = m_body.value(field);
    if ((value.isUndefined() || value.isNull()) && !required)
        return {};
    if (!value.isArray()) {
        fail(errors::badField(field, "must be an array of objects"));
        return {};
    }
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isObject()) {
            fail(errors::badField(field, "must be an array of objects"));
            return {};
        }
    }
    return value.toArray();
}

void Router::add(const QString& method, const QString& pattern, Handler handler, Access access)
{
    m_routes.push_back(
        {method, pattern.split('/', Qt::SkipEmptyParts), std::move(handler), access});
}

QList<QPair<QString, QString>> Router::operations() const
{
    QList<QPair<QString, QString>> out;
    for (const Route& route : m_routes)
        out.append({route.method, '/' + route.segments.join('/')});
    return out;
}

Reply Router::dispatch(Core& core, Request& request) const
{
    const QStringList parts = request.path.split('/', Qt::SkipEmptyParts);
    const Route* found = nullptr;
    bool pathKnown = false;
    for (const Route& route : m_routes) {
        QHash<QString, QString> params;
        if (!matchPath(route.segments, parts, params))
            continue;
        pathKnown = true;
        if (route.method == request.method) {
            found = &route;
            request.params = params;
            break;
        }
    }
    if (!found) {
        if (pathKnown)
            return Reply::error(405, "request.method_not_allowed", "Method not allowed.");
        return Reply::error(404, "request.not_found", "No such operation.");
    }
    if (found->access == Access::Raw)
        return found->handler(request);
    if (request.rawBody.size() > kMaxJsonBody) {
        return Reply::error(413, "request.too_large", "The request body is too large.",
                            QJsonObject{{"maxBytes", double(kMaxJsonBody)}});
    }
    if (!request.rawBody.trimmed().isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(request.rawBody, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            return Reply::error(400, "request.body_invalid",
                                "The request body must be a JSON object.");
        }
        request.body = document.object();
        request.hasBody = true;
    }
    if (found->access == Access::User) {
        const QByteArray authorization = request.header("Authorization");
        const QString token = authorization.startsWith("Bearer ")
                                  ? QString::fromLatin1(authorization.mid(7)).trimmed()
                                  : QString();
        request.userId = token.isEmpty() ? QString() : core.authenticate(token);
        if (request.userId.isEmpty()) {
            return Reply::error(401, "auth.authentication_required",
                                "You need to sign in to continue.");
        }
        if (core.user(request.userId)->value("platformBanned").toBool()) {
            return Reply::error(403, "auth.platform_banned",
                                "This account is restricted platform-wide.");
        }
    }
    return found->handler(request);
}

} // namespace ls
