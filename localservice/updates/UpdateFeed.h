#pragma once

#include "updates/MinisignKey.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace ls {

class Core;
class Router;

// One archive of a release for one platform target, with its detached signature.
struct UpdateArchive
{
    QString target;
    QString fileName;
    QByteArray bytes;
    QByteArray signature; // .minisig text
};

struct UpdateRelease
{
    QString version;
    QString notes; // empty: none
    QString pubDate;
    std::vector<UpdateArchive> archives;
};

// The desktop update feed under /downloads/desktop: latest.json, the archives and their
// .minisig files. Nothing is offered unsigned: without a key the feed answers 503, and a
// release can only be published once a key is loaded.
class UpdateFeed
{
public:
    static constexpr qint64 kMaxArchiveBytes = 256LL * 1024 * 1024;

    explicit UpdateFeed(Core& core);

    // Reads a minisign secret-key file; the reason when it cannot be used.
    std::optional<QString> loadKey(const QString& path, const QByteArray& password);
    bool hasKey() const { return m_key.has_value(); }
    const std::optional<MinisignKey>& key() const { return m_key; }

    // A release described by JSON: {version, notes?, pubDate?, archives: [{target, fileName,
    // ...}]}; `bytesFor` gives each archive's bytes from its entry or sets the error text.
    using ArchiveSource = std::function<std::optional<QByteArray>(
        const QJsonObject& entry, const QString& fileName, QString* error)>;
    std::optional<QString> publishJson(const QJsonObject& description,
                                       const ArchiveSource& bytesFor);
    // A folder holding release.json (archives named by fileName) and the archives.
    std::optional<QString> publishFolder(const QString& folder);
    void withdraw() { m_release.reset(); }
    bool hasRelease() const { return m_release.has_value(); }

    // The manifest: {version, notes, pub_date, platforms: {target: {url, signature}}}.
    QJsonObject manifest() const;

    void registerRoutes(Router& raw);

    // A bare file name that stays inside the folder it is looked up in.
    static bool isPlainFileName(const QString& name);

private:
    Core& m_core;
    std::optional<MinisignKey> m_key;
    std::optional<UpdateRelease> m_release;
};

} // namespace ls
