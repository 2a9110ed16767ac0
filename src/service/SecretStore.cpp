#include "service/SecretStore.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcSecrets, "parlino.secrets")

namespace parlino::service {

std::optional<QByteArray> MemorySecretStore::read(const QString& key)
{
    auto it = m_values.constFind(key);
    return it == m_values.constEnd() ? std::nullopt : std::optional<QByteArray>(*it);
}

void MemorySecretStore::write(const QString& key, const QByteArray& value)
{
    m_values.insert(key, value);
}

void MemorySecretStore::remove(const QString& key)
{
    m_values.remove(key);
}

SystemKeychain::SystemKeychain(QString service)
    : m_service(std::move(service))
{}

// Jobs delete themselves once they have finished (QtKeychain's auto-delete), never while the
// keychain is still working on them, even when nobody waits for the answer any more.
void SystemKeychain::read(const QString& key, std::function<void(KeychainAnswer)> done)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, &m_receiver,
                     [done = std::move(done)](QKeychain::Job* finished) {
                         const auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
                         switch (read->error()) {
                         case QKeychain::NoError:
                             done({KeychainAnswer::Kind::Found, read->binaryData()});
                             break;
                         case QKeychain::EntryNotFound:
                             done({KeychainAnswer::Kind::NotFound, {}});
                             break;
                         default:
                             done({KeychainAnswer::Kind::Failed, {}});
                             break;
                         }
                     });
    job->start();
}

void SystemKeychain::write(const QString& key, const QByteArray& value)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setBinaryData(value);
    QObject::connect(job, &QKeychain::Job::finished, [](QKeychain::Job* finished) {
        if (finished->error() != QKeychain::NoError)
            qCWarning(lcSecrets) << "[auth] keychain write failed";
    });
    job->start();
}

void SystemKeychain::remove(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    job->start();
}

KeychainSecretStore::KeychainSecretStore(QString service)
    : KeychainSecretStore(std::make_unique<SystemKeychain>(std::move(service)), kReadTimeout)
{}

KeychainSecretStore::KeychainSecretStore(std::unique_ptr<Keychain> keychain,
                                         std::chrono::milliseconds readTimeout)
    : m_keychain(std::move(keychain))
    , m_readTimeout(readTimeout)
{}

KeychainSecretStore::~KeychainSecretStore()
{
    // First, so that no answer arriving from here on reaches the members below.
    m_keychain.reset();
}

std::optional<QByteArray> KeychainSecretStore::read(const QString& key)
{
    if (auto it = m_cache.constFind(key); it != m_cache.constEnd())
        return *it;
    if (!m_available) {
        m_cache.insert(key, std::nullopt);
        return std::nullopt;
    }
    // Read once, at start-up, before the first view needs the session. A read still out from
    // an earlier call is waited for again rather than queued behind with a second one.
    std::shared_ptr<PendingRead> pending = m_pending.value(key);
    if (!pending) {
        pending = std::make_shared<PendingRead>();
        m_pending.insert(key, pending);
        m_keychain->read(key, [this, key, pending](const KeychainAnswer& answer) {
            settle(key, pending, answer);
        });
    }
    if (!pending->answered) {
        QEventLoop loop;
        pending->waiters.append(&loop);
        QTimer::singleShot(m_readTimeout, &loop, &QEventLoop::quit);
        loop.exec();
        pending->waiters.removeOne(&loop);
    }
    if (!pending->answered) {
        qCWarning(lcSecrets) << "[auth] keychain did not answer in time; the next read asks again";
        return std::nullopt;
    }
    return m_cache.value(key);
}

void KeychainSecretStore::settle(const QString& key, const std::shared_ptr<PendingRead>& pending,
                                 const KeychainAnswer& answer)
{
    pending->answered = true;
    if (m_pending.value(key) == pending)
        m_pending.remove(key);
    if (answer.kind == KeychainAnswer::Kind::Failed && m_available) {
        m_available = false;
        qCWarning(lcSecrets) << "[auth] keychain unavailable; the session is kept for this run"
                                " only";
    }
    // A write or removal made while the read was out is newer than what the read found.
    if (!m_cache.contains(key)) {
        m_cache.insert(key, answer.kind == KeychainAnswer::Kind::Found
                                ? std::optional<QByteArray>(answer.data)
                                : std::nullopt);
    }
    for (QEventLoop* waiter : std::as_const(pending->waiters))
        waiter->quit();
}

void KeychainSecretStore::write(const QString& key, const QByteArray& value)
{
    m_cache.insert(key, value);
    if (m_available)
        m_keychain->write(key, value);
}

void KeychainSecretStore::remove(const QString& key)
{
    m_cache.insert(key, std::nullopt);
    if (m_available)
        m_keychain->remove(key);
}

} // namespace parlino::service
