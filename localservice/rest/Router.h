#pragma once

#include "core/ApiError.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <functional>
#include <optional>
#include <vector>

namespace ls {

class Core;

// One request as the modules see it: path parameters, query, the parsed JSON body and the
// authenticated user.
struct Request
{
    QString method;
    QString path;
    QUrlQuery query;
    QHash<QString, QString> params;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray rawBody;
    QJsonObject body;
    bool hasBody = false;
    QString userId;

    QString param(const QString& name) const { return params.value(name); }
    QByteArray header(const QByteArray& name) const;
};

// Reads typed fields of a JSON body; the first problem is kept as the error answer.
class BodyReader
{
public:
    explicit BodyReader(const QJsonObject& body)
        : m_body(body)
    {}

    // Required text, trimmed; an error when absent, not a string, blank or too long.
    QString text(const QString& field, int maxLength);
    // Optional text: absent and null give nothing; blank gives an empty string.
    std::optional<QString> optionalText(const QString& field, int maxLength);
    bool boolean(const QString& field, bool fallback);
    std::optional<bool> optionalBoolean(const QString& field);
    std::optional<qint64> optionalInteger(const QString& field, qint64 min, qint64 max);
    QStringList textList(const QString& field, bool required);
    QJsonArray objectList(const QString& field, bool required);
    bool has(const QString& field) const { return m_body.contains(field); }

    void fail(const Reply& error)
    {
        if (!m_error)
            m_error = error;
    }
    bool failed() const { return m_error.has_value(); }
    Reply error() const { return *m_error; }

private:
    const QJsonObject& m_body;
    std::optional<Reply> m_error;
};

class Router
{
public:
    // Raw routes take their body as it came (forms, files) and check it themselves.
    enum class Access { Public, User, Raw };
    using Handler = std::function<Reply(Request&)>;

    void add(const QString& method, const QString& pattern, Handler handler,
             Access access = Access::User);
    Reply dispatch(Core& core, Request& request) const;
    // Method and pattern of every operation, in registration order.
    QList<QPair<QString, QString>> operations() const;

private:
    struct Route
    {
        QString method;
        QStringList segments;
        Handler handler;
        Access access;
    };
    std::vector<Route> m_routes;
};

} // namespace ls
