#include "core/Core.h"
#include "rest/Modules.h"
#include "rest/Router.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace ls {

namespace {
constexpr qint64 kPolicyLifetimeSeconds = 900;
constexpr qsizetype kFormOverhead = 64 * 1024;

bool isPublicPurpose(const QString& purpose)
{
    return purpose != "attachment";
}

QString safeFileName(const QString& name)
{
    QString out;
    for (const QChar c : name) {
        out += (c.isLetterOrNumber() || c == '.' || c == '-' || c == '_') && c.unicode() < 128
                   ? c
                   : QChar('_');
    }
    return out.left(100);
}

struct FormPart
{
    QByteArray name;
    QByteArray fileName;
    QByteArray contentType;
    QByteArray data;
    bool isFile = false;
};

QByteArray headerParameter(const QByteArray& header, const QByteArray& name)
{
    const QRegularExpression pattern(
        QStringLiteral("(?:^|;)\\s*%1=\"([^\"]*)\"").arg(QString::fromLatin1(name)),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(QString::fromUtf8(header));
    return match.hasMatch() ? match.captured(1).toUtf8() : QByteArray();
}

// A multipart/form-data body; nothing when it is malformed.
std::optional<std::vector<FormPart>> parseForm(const QByteArray& contentType,
                                               const QByteArray& body)
{
    const qsizetype at = contentType.indexOf("boundary=");
    if (!contentType.startsWith("multipart/form-data") || at < 0)
        return std::nullopt;
    QByteArray boundary = contentType.mid(at + 9).trimmed();
    if (const qsizetype semicolon = boundary.indexOf(';'); semicolon >= 0)
        boundary.truncate(semicolon);
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    std::vector<FormPart> parts;
    qsizetype position = body.indexOf(delimiter);
    if (position < 0)
        return std::nullopt;
    while (true) {
        position += delimiter.size();
        if (body.mid(position, 2) == "--")
            return parts;
        if (body.mid(position, 2) != "\r\n")
            return std::nullopt;
        position += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", position);
        if (headersEnd < 0)
            return std::nullopt;
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            return std::nullopt;
        FormPart part;
        for (const QByteArray& line : body.mid(position, headersEnd - position).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = headerParameter(value, "name");
                part.isFile = value.contains("filename=");
                part.fileName = headerParameter(value, "filename");
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        part.data = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.push_back(std::move(part));
        position = next + 2;
    }
}

Reply storageError(int status, const QString& code, const QString& message)
{
    return Reply::error(status, code, message);
}

Reply upload(Core& core, const Request& r)
{
    if (r.rawBody.size() > uploads::kMaxBytes + kFormOverhead)
        return storageError(413, "storage.too_large", "The file is larger than allowed.");
    const auto form = parseForm(r.header("Content-Type"), r.rawBody);
    if (!form)
        return storageError(400, "storage.form_invalid", "The upload form is malformed.");
    QHash<QByteArray, QByteArray> fields;
    const FormPart* file = nullptr;
    for (const FormPart& part : *form) {
        if (part.isFile && part.name == "file")
            file = &part;
        else
            fields.insert(part.name, part.data);
    }
    for (const char* required : {"key", "policy", "signature"}) {
        if (!fields.contains(required))
            return storageError(400, "storage.field_missing",
                                QStringLiteral("The form field '%1' is missing.").arg(required));
    }
    if (!file)
        return storageError(400, "storage.field_missing", "The form field 'file' is missing.");
    if (file->data.size() > uploads::kMaxBytes)
        return storageError(413, "storage.too_large", "The file is larger than allowed.");
    const QByteArray policyText = fields.value("policy");
    const auto signature = crypto::fromBase64Url(fields.value("signature"));
    if (!signature || !core.signer().verify(policyText, *signature))
        return storageError(403, "storage.signature_invalid", "The upload signature is invalid.");
    const auto policyJson = crypto::fromBase64Url(policyText);
    const QJsonObject policy =
        policyJson ? QJsonDocument::fromJson(*policyJson).object() : QJsonObject();
    if (policy.value("expires").toDouble() <= double(core.clock.nowSeconds()))
        return storageError(403, "storage.policy_expired", "The upload policy has expired.");
    const QString key = QString::fromUtf8(fields.value("key"));
    if (policy.value("key").toString() != key)
        return storageError(403, "storage.key_mismatch",
                            "The object key does not match the policy.");
    const QByteArray declaredType = fields.contains("Content-Type") ? fields.value("Content-Type")
                                                                    : fields.value("content-type");
    if (QString::fromUtf8(declaredType) != policy.value("contentType").toString())
        return storageError(403, "storage.content_type_mismatch",
                            "The content type does not match the policy.");
    if (file->data.size() > qint64(policy.value("maxBytes").toDouble()))
        return storageError(413, "storage.too_large", "The file is larger than allowed.");
    auto it = core.store.uploads.find(key);
    if (it == core.store.uploads.end() || it.value().value("claimed").toBool())
        return storageError(404, "storage.bucket_missing", "The upload target does not exist.");
    core.store.objects.insert(key, QJsonObject{{"data", QString::fromLatin1(file->data.toBase64())},
                                               {"contentType", policy.value("contentType")},
                                               {"seq", double(core.store.nextSeq())}});
    it.value().insert("stored", true);
    it.value().insert("size", double(file->data.size()));
    return Reply::none();
}

Reply object(const Core& core, const QString& key)
{
    const QJsonObject row = core.store.objects.value(key);
    if (row.isEmpty())
        return storageError(404, "storage.not_found", "No such object.");
    Reply reply;
    reply.contentType = row.value("contentType").toString().toUtf8();
    if (row.contains("generatedSize")) {
        reply.streamSize = qint64(row.value("generatedSize").toDouble());
        reply.stream = &uploads::generatedBytes;
        return reply;
    }
    reply.body = QByteArray::fromBase64(row.value("data").toString().toLatin1());
    return reply;
}
} // namespace

void registerStorageRoutes(Router& raw, Core& core)
{
    using A = Router::Access;
    raw.add(
        "POST", "/storage/upload", [&core](Request& r) { return upload(core, r); }, A::Raw);
    raw.add(
        "GET", "/storage/objects",
        [&core](Request& r) {
            const QString key = r.query.queryItemValue("key", QUrl::FullyDecoded);
            const QString expires = r.query.queryItemValue("expires");
            const auto signature =
                crypto::fromBase64Url(r.query.queryItemValue("signature").toLatin1());
            if (!signature || !core.signer().verify((key + '\n' + expires).toUtf8(), *signature))
                return storageError(403, "storage.signature_invalid", "The address is not valid.");
            if (expires.toLongLong() <= core.clock.nowSeconds())
                return storageError(403, "storage.url_expired", "The address has expired.");
            return object(core, key);
        },
        A::Raw);
    raw.add(
        "GET", "/storage/public",
        [&core](Request& r) {
            const QString key = r.query.queryItemValue("key", QUrl::FullyDecoded);
            if (!isPublicPurpose(
                    core.store.uploads.value(key).value("purpose").toString("attachment")))
                return storageError(404, "storage.not_found", "No such object.");
            return object(core, key);
        },
        A::Raw);
}

namespace uploads {

QByteArray generatedBytes(qint64 offset, qint64 length)
{
    constexpr qint64 kPeriod = 251;
    static const QByteArray period = [] {
        QByteArray bytes(kPeriod, Qt::Uninitialized);
        for (qint64 i = 0; i < kPeriod; ++i)
            bytes[i] = char(i);
        return bytes;
    }();
    QByteArray bytes;
    bytes.reserve(length);
    for (qint64 at = offset % kPeriod; bytes.size() < length; at = 0)
        bytes.append(period.constData() + at, std::min(kPeriod - at, length - bytes.size()));
    return bytes;
}

void putGenerated(Core& core, const QString& objectKey, qint64 size, const QString& contentType)
{
    core.store.objects.insert(objectKey, QJsonObject{{"generatedSize", double(size)},
                                                     {"contentType", contentType},
                                                     {"seq", double(core.store.nextSeq())}});
}

QString publicUrl(Core& core, const QString& objectKey)
{
    return core.publicObjectUrl(objectKey);
}

Reply createSession(Core& core, const Request& r, const QString& purpose, const QString& scopeId,
                    bool imagesOnly)
{
    const QJsonValue fileName = r.body.value("fileName");
    if (!fileName.isString() || fileName.toString().trimmed().isEmpty() ||
        fileName.toString().size() > 255)
        return Reply::error(400, "messages.attachment_file_name_invalid",
                            "The file name is invalid.");
    BodyReader in(r.body);
    const QString contentType = in.text("contentType", 127);
    const auto size = in.optionalInteger("size", 1, std::numeric_limits<qint32>::max() * 4LL);
    if (in.failed())
        return in.error();
    static const QRegularExpression kMediaType("^[A-Za-z0-9.+-]+/[A-Za-z0-9.+-]+$");
    if (!kMediaType.match(contentType).hasMatch())
        return errors::badField("contentType", "must be a media type");
    if (!size)
        return errors::badField("size", "required");
    if (*size > kMaxBytes)
        return Reply::error(413, "messages.attachment_upload_invalid",
                            "The file is larger than allowed.",
                            QJsonObject{{"maxBytes", double(kMaxBytes)}});
    if (imagesOnly && !contentType.startsWith("image/"))
        return Reply::error(400, "moderation.server_media_invalid",
                            "The server media file is invalid.");
    const QString key =
        purpose + '/' + core.store.newId() + '/' + safeFileName(fileName.toString().trimmed());
    const QJsonObject policy{{"key", key},
                             {"maxBytes", double(*size)},
                             {"contentType", contentType},
                             {"expires", double(core.clock.nowSeconds() + kPolicyLifetimeSeconds)}};
    const QByteArray policyText =
        crypto::base64Url(QJsonDocument(policy).toJson(QJsonDocument::Compact));
    core.store.uploads.insert(key, QJsonObject{{"ownerId", r.userId},
                                               {"purpose", purpose},
                                               {"scopeId", scopeId},
                                               {"size", double(*size)},
                                               {"contentType", contentType},
                                               {"fileName", fileName.toString().trimmed()},
                                               {"stored", false},
                                               {"seq", double(core.store.nextSeq())}});
    return Reply::json(QJsonObject{
        {"uploadUrl", core.origin() + "/storage/upload"},
        {"fields", QJsonObject{{"key", key},
                               {"Content-Type", contentType},
                               {"policy", QString::fromLatin1(policyText)},
                               {"signature", QString::fromLatin1(crypto::base64Url(
                                                 core.signer().mac(policyText)))}}},
        {"objectKey", key},
        {"publicUrl", isPublicPurpose(purpose) ? QJsonValue(publicUrl(core, key)) : QJsonValue()}});
}

std::optional<Reply> claim(Core& core, const QString& userId, const QString& objectKey,
                           const QString& purpose, const QString& scopeId)
{
    auto it = core.store.uploads.find(objectKey);
    if (it == core.store.uploads.end() || it.value().value("ownerId").toString() != userId ||
        it.value().value("purpose").toString() != purpose ||
        it.value().value("scopeId").toString() != scopeId || !it.value().value("stored").toBool() ||
        it.value().value("claimed").toBool())
        return Reply::error(400,
                            purpose == "attachment" ? "messages.attachment_upload_invalid"
                                                    : "moderation.server_media_invalid",
                            "The uploaded file is not usable here.");
    it.value().insert("claimed", true);
    return std::nullopt;
}

} // namespace uploads

} // namespace ls
