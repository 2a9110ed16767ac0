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

KeychainSecretStore::KeychainSecretStore(QString service)
    : m_service(std::move(service))
{}

std::optional<QByteArray> KeychainSecretStore::read(const QString& key)
{
    if (auto it = m_cache.constFind(key); it != m_cache.constEnd())
        return *it;
    std::optional<QByteArray> value;
    if (m_available) {
        // Read once, at start-up, before the first view needs the session.
        QKeychain::ReadPasswordJob job(m_service);
        job.setAutoDelete(false);
        job.setKey(key);
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        job.start();
        loop.exec();
        if (job.error() == QKeychain::NoError) {
            value = job.binaryData();
        } else if (job.error() != QKeychain::EntryNotFound) {
            m_available = false;
            qCWarning(lcSecrets) << "[auth] keychain unavailable; the session is kept for this run"
                                    " only";
        }
    }
    m_cache.insert(key, value);
    return value;
}

void KeychainSecretStore::write(const QString& key, const QByteArray& value)
{
    m_cache.insert(key, value);
    if (!m_available)
        return;
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setBinaryData(value);
    QObject::connect(job, &QKeychain::Job::finished, [](QKeychain::Job* finished) {
        if (finished->error() != QKeychain::NoError)
            qCWarning(lcSecrets) << "[auth] keychain write failed";
    });
    job->start();
}

void KeychainSecretStore::remove(const QString& key)
{
    m_cache.insert(key, std::nullopt);
    if (!m_available)
        return;
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    job->start();
}

} // namespace parlino::service
