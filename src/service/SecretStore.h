#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QEventLoop;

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

// What the keychain answered to one read.
struct KeychainAnswer
{
    enum class Kind { Found, NotFound, Failed };
    Kind kind = Kind::Failed;
    QByteArray data;
};

// The keychain's own asynchronous operations. Each operation stays alive until the keychain has
// answered, however long that takes, and answers once; an answer that comes after the keychain
// object is gone is dropped.
class Keychain
{
public:
    virtual ~Keychain() = default;
    virtual void read(const QString& key, std::function<void(KeychainAnswer)> done) = 0;
    virtual void write(const QString& key, const QByteArray& value) = 0;
    virtual void remove(const QString& key) = 0;
};

// The desktop keychain (Secret Service on Linux, Keychain on macOS) through QtKeychain.
class SystemKeychain : public Keychain
{
public:
    explicit SystemKeychain(QString service);
    void read(const QString& key, std::function<void(KeychainAnswer)> done) override;
    void write(const QString& key, const QByteArray& value) override;
    void remove(const QString& key) override;

private:
    QString m_service;
    // Receives the jobs' answers; gone with this object, so a late answer reaches nobody.
    QObject m_receiver;
};

// Secrets in a keychain, read once and then served from memory. A read waits for the keychain a
// bounded time; one that gets no answer in time gives nothing for now without remembering it, and
// the next read waits again for the same keychain request. When the keychain fails, the store
// keeps secrets in memory only and says so once in the log.
class KeychainSecretStore : public SecretStore
{
public:
    static constexpr std::chrono::milliseconds kReadTimeout{5000};

    explicit KeychainSecretStore(QString service);
    KeychainSecretStore(std::unique_ptr<Keychain> keychain, std::chrono::milliseconds readTimeout);
    ~KeychainSecretStore() override;

    std::optional<QByteArray> read(const QString& key) override;
    void write(const QString& key, const QByteArray& value) override;
    void remove(const QString& key) override;

private:
    struct PendingRead
    {
        bool answered = false;
        QList<QEventLoop*> waiters;
    };
    void settle(const QString& key, const std::shared_ptr<PendingRead>& pending,
                const KeychainAnswer& answer);

    std::unique_ptr<Keychain> m_keychain;
    std::chrono::milliseconds m_readTimeout;
    QHash<QString, std::optional<QByteArray>> m_cache;
    QHash<QString, std::shared_ptr<PendingRead>> m_pending;
    bool m_available = true;
};

} // namespace parlino::service
