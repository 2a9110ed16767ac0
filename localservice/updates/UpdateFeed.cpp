/*
 * Serves a desktop update feed: a signed manifest at latest.json, and the archives and their
 * .minisig signatures under the same path. A signing key must be loaded with loadKey before
 * publishJson or publishFolder will accept a release. Publishing validates the description, gets
 * each archive's bytes from a caller-supplied source, signs them, and keeps bytes and signature in
 * memory. The routes only read m_key and m_release: they answer 503 without a key and 404 without
 * a release, and never touch the disk.
 */
#include "updates/UpdateFeed.h"

#include "core/ApiError.h"
#include "core/Core.h"
#include "rest/Router.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <sodium.h>

namespace ls {

namespace {
constexpr auto kFeedPath = "/downloads/desktop/";
constexpr qsizetype kMaxKeyFileBytes = 4096;
constexpr int kMaxNotesLength = 20000;
constexpr int kMaxArchives = 16;
constexpr auto kSignatureSuffix = ".minisig";

Reply noKey()
{
    return Reply::error(503, "updates.feed_unavailable",
                        "The update feed has no signing key; start the service with --update-key.");
}

Reply noRelease()
{
    return Reply::error(404, "updates.no_release", "No release is published.");
}

Reply archiveNotFound()
{
    return Reply::error(404, "updates.archive_not_found", "No such release archive.");
}

// Builds a reply carrying raw bytes with the given content type, for archives and signature files.
Reply bytes(const QByteArray& body, const QByteArray& contentType)
{
    Reply reply;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}
} // namespace

UpdateFeed::UpdateFeed(Core& core)
    : m_core(core)
{}

bool UpdateFeed::isPlainFileName(const QString& name)
{
    // A name starts with a letter, digit or underscore and has at most 128 characters drawn from
    // letters, digits, dot, underscore and hyphen; ".." anywhere is refused. "app-1.0.zip" passes,
    // while ".env" and "a..b" fail, and a slash can never appear.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]{0,127}$"));
    return plain.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

std::optional<QString> UpdateFeed::loadKey(const QString& path, const QByteArray& password)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the update key file cannot be read: %1").arg(file.errorString());
    // Reading one byte past the limit detects an oversized file. fromFile is then not called,
    // error stays empty, and the message says the file is too large.
    QByteArray text = file.read(kMaxKeyFileBytes + 1);
    QString error;
    auto key = text.size() > kMaxKeyFileBytes ? std::nullopt
                                              : MinisignKey::fromFile(text, password, &error);
    // The file text is wiped whether or not the key loaded; a failed load leaves any earlier key
    // in place.
    sodium_memzero(text.data(), size_t(text.size()));
    if (!key)
        return QStringLiteral("the update key cannot be used: %1")
            .arg(error.isEmpty() ? QStringLiteral("file too large") : error);
    m_key = std::move(key);
    return std::nullopt;
}

std::optional<QString> UpdateFeed::publishJson(const QJsonObject& description,
                                               const ArchiveSource& bytesFor)
{
    if (!m_key)
        return QStringLiteral("no update signing key is loaded");
    // Accepts MAJOR.MINOR.PATCH with up to nine digits each, plus an optional pre-release and
    // build part: "1.2.3-beta.1+build.5" passes, while "1.2" and "v1.2.3" fail.
    static const QRegularExpression versionPattern(
        QStringLiteral("^\\d{1,9}\\.\\d{1,9}\\.\\d{1,9}(?:-[0-9A-Za-z.-]{1,64})?"
                       "(?:\\+[0-9A-Za-z.-]{1,64})?$"));
    static const QRegularExpression targetPattern(QStringLiteral("^[a-z0-9][a-z0-9_-]{0,63}$"));

    UpdateRelease release;
    release.version = description.value("version").toString();
    if (!versionPattern.match(release.version).hasMatch())
        return QStringLiteral("version must be a semantic version such as 1.2.3");
    const QJsonValue notes = description.value("notes");
    // Notes that are missing or null both become empty text; any other non-string value is an
    // error.
    if (!notes.isUndefined() && !notes.isNull() && !notes.isString())
        return QStringLiteral("notes must be text");
    release.notes = notes.toString();
    if (release.notes.size() > kMaxNotesLength)
        return QStringLiteral("notes are too long");
    const QJsonValue pubDate = description.value("pubDate");
    // A missing pubDate means now. A given one must parse as ISO 8601, with optional milliseconds,
    // and is rewritten in the clock's ISO form.
    if (pubDate.isUndefined() || pubDate.isNull()) {
        release.pubDate = m_core.clock.nowIso();
    } else {
        const QDateTime when = QDateTime::fromString(pubDate.toString(), Qt::ISODateWithMs);
        if (!pubDate.isString() || !when.isValid())
            return QStringLiteral("pubDate must be an ISO-8601 date and time");
        release.pubDate = Clock::iso(when);
    }
    const QJsonValue archives = description.value("archives");
    if (!archives.isArray() || archives.toArray().isEmpty() ||
        archives.toArray().size() > kMaxArchives)
        return QStringLiteral("archives must list 1 to %1 archives").arg(kMaxArchives);

    QSet<QString> targets;
    QSet<QString> fileNames;
    // Every archive in one publish is signed with the same timestamp.
    const qint64 signedAt = m_core.clock.now().toSecsSinceEpoch();
    for (const QJsonValue& item : archives.toArray()) {
        const QJsonObject entry = item.toObject();
        UpdateArchive archive;
        archive.target = entry.value("target").toString();
        archive.fileName = entry.value("fileName").toString();
        if (!targetPattern.match(archive.target).hasMatch())
            return QStringLiteral("target '%1' is not a platform target name").arg(archive.target);
        // These names would clash with the routes: latest.json has its own route, and a request
        // for x.minisig is served as the signature of x.
        if (!isPlainFileName(archive.fileName) || archive.fileName == "latest.json" ||
            archive.fileName.endsWith(kSignatureSuffix))
            return QStringLiteral("fileName '%1' is not a plain archive file name")
                .arg(archive.fileName);
        // A duplicate target or file name fails the whole publish.
        if (targets.contains(archive.target) || fileNames.contains(archive.fileName))
            return QStringLiteral("each target and file name may appear once");
        targets.insert(archive.target);
        fileNames.insert(archive.fileName);
        QString error;
        // The source also receives the raw entry, so it may read other fields; it aborts by
        // setting error and returning nothing.
        const auto content = bytesFor(entry, archive.fileName, &error);
        if (!content)
            return error;
        if (content->isEmpty() || content->size() > kMaxArchiveBytes)
            return QStringLiteral("archive '%1' is empty or too large").arg(archive.fileName);
        archive.bytes = *content;
        // The trusted comment ties the signature to the timestamp and file name, for example
        // "timestamp:1000\tfile:app.zip\thashed".
        archive.signature = m_key->sign(
            archive.bytes,
            QStringLiteral("timestamp:%1\tfile:%2\thashed").arg(signedAt).arg(archive.fileName));
        release.archives.push_back(std::move(archive));
    }
    // m_release is replaced only after every archive has passed, so any earlier return keeps the
    // previous release in service.
    m_release = std::move(release);
    return std::nullopt;
}

std::optional<QString> UpdateFeed::publishFolder(const QString& folder)
{
    // The canonical path has links resolved, so the containment check below compares against the
    // real folder; an empty result means the folder does not exist.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return QStringLiteral("the update folder does not exist");
    QFile descriptionFile(QDir(root).filePath("release.json"));
    if (!descriptionFile.open(QIODevice::ReadOnly))
        return QStringLiteral("the update folder has no readable release.json");
    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(descriptionFile.read(1024 * 1024), &parseError);
    if (!document.isObject())
        return QStringLiteral("release.json is not a JSON object: %1")
            .arg(parseError.errorString());
    return publishJson(
        document.object(),
        [&root](const QJsonObject&, const QString& fileName,
                QString* error) -> std::optional<QByteArray> {
            // The name is plain already; a link must not lead out of the folder either.
            const QFileInfo info(QDir(root).filePath(fileName));
            // The resolved file's parent must be the root itself, so a link to a file elsewhere,
            // or a file in a subfolder, is refused.
            if (!info.isFile() || QFileInfo(info.canonicalFilePath()).path() != root) {
                *error =
                    QStringLiteral("archive '%1' is not a file in the update folder").arg(fileName);
                return std::nullopt;
            }
            QFile file(info.canonicalFilePath());
            // The size is checked before reading so an oversized file is never loaded; publishJson
            // checks the size again afterwards.
            if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxArchiveBytes) {
                *error =
                    QStringLiteral("archive '%1' cannot be read or is too large").arg(fileName);
                return std::nullopt;
            }
            return file.readAll();
        });
}

QJsonObject UpdateFeed::manifest() const
{
    if (!m_release)
        return {};
    QJsonObject platforms;
    for (const UpdateArchive& archive : m_release->archives) {
        platforms.insert(
            archive.target,
            QJsonObject{{"url", m_core.origin() + kFeedPath + archive.fileName},
                        {"signature", QString::fromLatin1(archive.signature.toBase64())}});
    }
    return QJsonObject{
        {"version", m_release->version},
        {"notes", m_release->notes.isEmpty() ? QJsonValue() : QJsonValue(m_release->notes)},
        {"pub_date", m_release->pubDate},
        {"platforms", platforms}};
}

void UpdateFeed::registerRoutes(Router& raw)
{
    using A = Router::Access;
    raw.add(
        "GET", QStringLiteral("%1latest.json").arg(kFeedPath),
        [this](Request&) {
            // The key is checked before the release, so a service started without a key reports
            // that cause.
            if (!m_key)
                return noKey();
            if (!m_release)
                return noRelease();
            return Reply::json(manifest());
        },
        A::Raw);
    raw.add(
        "GET", QStringLiteral("%1{file}").arg(kFeedPath),
        [this](Request& r) {
            if (!m_key)
                return noKey();
            if (!m_release)
                return noRelease();
            QString name = r.param("file");
            const bool wantsSignature = name.endsWith(kSignatureSuffix);
            // A .minisig suffix is stripped and turns the request into a signature request:
            // "app.zip.minisig" returns the signature text of app.zip, and "app.zip" returns its
            // bytes.
            if (wantsSignature)
                name.chop(qsizetype(qstrlen(kSignatureSuffix)));
            // Only names of the published release are served; nothing is looked up on disk.
            for (const UpdateArchive& archive : m_release->archives) {
                if (archive.fileName != name)
                    continue;
                return wantsSignature ? bytes(archive.signature, "text/plain; charset=utf-8")
                                      : bytes(archive.bytes, "application/octet-stream");
            }
            return archiveNotFound();
        },
        A::Raw);
}

} // namespace ls
