#include "core/Core.h"
#include "rest/Modules.h"
#include "rest/Router.h"

#include <QRegularExpression>
#include <QUrl>

namespace ls {

namespace {
// The service never fetches from outside; previews come from this fixed table. An image address
// starting with '/' is one of the service's own objects, read against its origin.
const QHash<QString, QJsonObject>& previews()
{
    static const QHash<QString, QJsonObject> table{
        {"https://example.com/",
         QJsonObject{{"url", "https://example.com/"},
                     {"siteName", "Example"},
                     {"title", "Example Domain"},
                     {"description", "This domain is for use in illustrative examples."},
                     {"imageUrl", QJsonValue()}}},
        {"https://parlino.invalid/blog/welcome",
         QJsonObject{{"url", "https://parlino.invalid/blog/welcome"},
                     {"siteName", "Parlino"},
                     {"title", "Welcome to Parlino"},
                     {"description", "Servers, channels and voice for your friends."},
                     {"imageUrl", "/storage/public?key=preview%2Fwelcome.png"}}},
        {"https://news.example.org/launch",
         QJsonObject{{"url", "https://news.example.org/launch"},
                     {"siteName", "Example News"},
                     {"title", "Launch day"},
                     {"description", "A launch, described for the local service."},
                     {"imageUrl", QJsonValue()}}}};
    return table;
}

QString normalised(const QString& url)
{
    QUrl parsed(url.trimmed());
    if (parsed.path().isEmpty())
        parsed.setPath("/");
    return parsed.toString(QUrl::NormalizePathSegments);
}

std::optional<QJsonObject> lookup(const QString& url, const QString& origin)
{
    auto it = previews().constFind(normalised(url));
    if (it == previews().cend())
        return std::nullopt;
    QJsonObject preview = it.value();
    const QString image = preview.value("imageUrl").toString();
    if (image.startsWith('/'))
        preview.insert("imageUrl", origin + image);
    return preview;
}
} // namespace

namespace messages {
QJsonValue linkPreviewFrom(const QJsonObject& body, const QString& content, const QString& origin)
{
    if (body.value("suppressLinkPreview").toBool())
        return QJsonValue();
    const QJsonValue given = body.value("linkPreview");
    if (given.isObject()) {
        // Only the known string fields are kept, each bounded.
        QJsonObject clean;
        for (const QString field : {"url", "siteName", "title", "description", "imageUrl"}) {
            const QJsonValue value = given.toObject().value(field);
            clean.insert(field,
                         value.isString() ? QJsonValue(value.toString().left(1000)) : QJsonValue());
        }
        return clean;
    }
    static const QRegularExpression kLink("https?://[^\\s<>]+");
    const auto match = kLink.match(content);
    if (!match.hasMatch())
        return QJsonValue();
    const auto preview = lookup(match.captured(0), origin);
    return preview ? QJsonValue(*preview) : QJsonValue();
}
} // namespace messages

void registerLinkPreviewRoutes(Router& api, Core& core)
{
    api.add("POST", "/link-previews/resolve", [&core](Request& r) {
        BodyReader in(r.body);
        const QString url = in.text("url", 2048);
        if (in.failed())
            return in.error();
        const QUrl parsed(url);
        if (!parsed.isValid() || (parsed.scheme() != "http" && parsed.scheme() != "https"))
            return errors::badField("url", "must be an http or https address");
        const auto preview = lookup(url, core.origin());
        if (!preview)
            return errors::notFound("link_previews.not_found", "No preview for this address.");
        return Reply::json(*preview);
    });
}

} // namespace ls
