#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace parlino::service {

// Where secrets (the session's tokens) live: the operating system's keychain, never the storage
// file. Reads are served from memory after the first load, so callers never wait.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    virtual std::optional<QByteArray> read(const QString& key) = 0;
    virtual void write(const QString& key, const QByteArray& value) = 0;
    virtual void remove(const QString& key) = 0;
};

// For tests, and the fallback when no keychain answers: secrets live for the process only.
class MemorySecretStore : public SecretStore
{
public:
    std::optional<QByteArray> read(const QString& key) override;
    void write(const QString& key, const QByteArray& value) override;
    void remove(const QString& key) override;

private:
    QHash<QString, QByteArray> m_values;
};

// The desktop keychain (Secret Service on Linux, Keychain on macOS) through QtKeychain. When the
// keychain cannot be reached the store keeps secrets in memory only and says so once in the log.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(QString service);
    std::optional<QByteArray> read(const QString& key) override;
    void write(const QString& key, const QByteArray& value) override;
    void remove(const QString& key) override;

private:
    QString m_service;
    QHash<QString, std::optional<QByteArray>> m_cache;
    bool m_available = true;
};

} // namespace parlino::service
