/*
 * LocalStorage reads its JSON file once, in the constructor, into an in-memory map; afterwards
 * getItem reads only the map, and each change rewrites the whole map through QSaveFile. load
 * decides whether the store is persistent. An empty path, a folder that cannot be created, an
 * unreadable file, or a damaged file that cannot be renamed all leave it memory-only, and write
 * then does nothing. Secret keys are kept out twice: they are dropped on load and refused by
 * setItem.
 */
#include "state/storage/LocalStorage.h"

#include "state/storage/StorageKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

Q_LOGGING_CATEGORY(lcStorage, "parlino.storage")

namespace parlino::state {

namespace {

// Owner read and write; the folder also gets owner execute so it can be entered.
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

LocalStorage::LocalStorage(QString filePath)
    : m_path(std::move(filePath))
{
    load();
}

LocalStorage& LocalStorage::shared()
{
    // A function-local static, built on first call with defaultFilePath.
    static LocalStorage storage(defaultFilePath());
    return storage;
}

QString LocalStorage::dataDirectory()
{
    const QString fromEnvironment = qEnvironmentVariable("PARLINO_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString LocalStorage::defaultFilePath()
{
    const QString directory = dataDirectory();
    // An empty path makes load fall back to memory only.
    if (directory.isEmpty())
        return {};
    return QDir(directory).filePath(QStringLiteral("local-storage.json"));
}

bool LocalStorage::isSecretKey(const QString& key)
{
    // A linear search over the short secret key array, comparing the QString key with each
    // QLatin1String.
    return std::find(std::begin(storage_keys::kSecretKeys), std::end(storage_keys::kSecretKeys),
                     key) != std::end(storage_keys::kSecretKeys);
}

void LocalStorage::useMemoryOnly(const QString& reason)
{
    m_persistent = false;
    qCWarning(lcStorage).noquote()
        << "[storage]" << reason << "- preferences are kept in memory for this session";
}

void LocalStorage::load()
{
    if (m_path.isEmpty()) {
        m_persistent = false;
        return;
    }
    const QFileInfo info(m_path);
    const QDir directory = info.dir();
    if (!directory.exists()) {
        // mkpath also creates missing parent folders.
        if (!QDir().mkpath(directory.path())) {
            useMemoryOnly(QStringLiteral("cannot create the data folder %1").arg(directory.path()));
            return;
        }
        // Created by us: only this user may look inside.
        QFile::setPermissions(directory.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner);
    }
    // Set before reading so that the write in the dropped-entries branch can save; a missing file
    // leaves an empty, persistent store that the first write creates.
    m_persistent = true;
    if (!info.exists())
        return;

    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Unreadable but present: never overwrite what we could not read.
        useMemoryOnly(QStringLiteral("cannot read %1: %2").arg(m_path, file.errorString()));
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    // Valid JSON that is not an object, such as an array, counts as damaged too.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // Keep the damaged file for inspection and start afresh.
        const QString aside = m_path + QStringLiteral(".corrupt");
        // Removes an older .corrupt copy, because QFile::rename does not replace an existing
        // target.
        QFile::remove(aside);
        if (!QFile::rename(m_path, aside)) {
            useMemoryOnly(QStringLiteral("%1 is damaged and cannot be moved aside").arg(m_path));
            return;
        }
        qCWarning(lcStorage).noquote() << "[storage] damaged preference file moved to" << aside;
        // Stays persistent with no items, so the next write creates a fresh file.
        return;
    }

    bool dropped = false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A non-string value is dropped, e.g. "user": {...} stored as an object, along with any
        // secret key.
        if (isSecretKey(it.key()) || !it.value().isString()) {
            dropped = true;
            continue;
        }
        m_items.insert(it.key(), it.value().toString());
    }
    if (dropped) {
        qCWarning(lcStorage)
            << "[storage] dropped entries that do not belong in the preference file";
        // Rewrites the file without the dropped entries.
        write();
    } else {
        // Otherwise only tightens the permissions of the file that was read.
        QFile::setPermissions(m_path, kOwnerOnly);
    }
}

bool LocalStorage::write()
{
    if (!m_persistent)
        return false;
    QJsonObject object;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        object.insert(it.key(), it.value());

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file whole.
    QSaveFile file(m_path);
    bool ok = file.open(QIODevice::WriteOnly);
    ok = ok && file.setPermissions(kOwnerOnly);
    ok = ok && file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
    ok = ok && file.commit();
    if (!ok) {
        // Warns once per run of failures; a later success re-arms the warning.
        if (!m_writeFailureReported)
            qCWarning(lcStorage).noquote()
                << "[storage] cannot write" << m_path << "-" << file.errorString();
        m_writeFailureReported = true;
        return false;
    }
    m_writeFailureReported = false;
    return true;
}

std::optional<QString> LocalStorage::getItem(const QString& key) const
{
    auto it = m_items.constFind(key);
    if (it == m_items.cend())
        return std::nullopt;
    return it.value();
}

bool LocalStorage::setItem(const QString& key, const QString& value)
{
    if (isSecretKey(key)) {
        qCWarning(lcStorage).noquote()
            << "[storage] refused to store" << key << "in the preference file";
        return false;
    }
    auto it = m_items.find(key);
    // An unchanged value returns true without touching the disk.
    if (it != m_items.end() && it.value() == value)
        return true;
    m_items.insert(key, value);
    // Memory-only mode counts as success; in persistent mode a failed write returns false while
    // the new value stays in m_items.
    return write() || !m_persistent;
}

void LocalStorage::removeItem(const QString& key)
{
    // Writes only when a key was actually removed; the write result is not reported.
    if (m_items.remove(key) > 0)
        write();
}

QStringList LocalStorage::keys() const
{
    // QMap yields its keys in sorted order.
    return m_items.keys();
}

} // namespace parlino::state
