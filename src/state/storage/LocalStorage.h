#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace parlino::state {

// The per-user key-value store behind every persisted preference: one JSON object of text values
// in the app data folder, rewritten whole and atomically at each change, readable by the user
// only. When the file cannot be used the store keeps working in memory (and says so once).
class LocalStorage
{
public:
    // An empty path keeps everything in memory.
    explicit LocalStorage(QString filePath);
    LocalStorage(const LocalStorage&) = delete;
    LocalStorage& operator=(const LocalStorage&) = delete;

    // The store of this process, in dataDirectory().
    static LocalStorage& shared();
    // $PARLINO_DATA_DIR when set, else the platform's per-user app data folder.
    static QString dataDirectory();
    static QString defaultFilePath();

    std::optional<QString> getItem(const QString& key) const;
    // False when the key is refused (tokens belong to the keychain) or nothing changed on disk
    // because the file could not be written; the value is kept in memory in the latter case.
    bool setItem(const QString& key, const QString& value);
    void removeItem(const QString& key);
    QStringList keys() const;

    // False in memory-only mode.
    bool isPersistent() const { return m_persistent; }
    const QString& filePath() const { return m_path; }

    static bool isSecretKey(const QString& key);

private:
    void load();
    bool write();
    void useMemoryOnly(const QString& reason);

    QString m_path;
    QMap<QString, QString> m_items;
    bool m_persistent = false;
    bool m_writeFailureReported = false;
};

} // namespace parlino::state
