#include "host/transfer/TransferClient.h"

#include "BuildConfig.h"

#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QSslSocket>

namespace parlino::host {

namespace {

bool isLoopbackHost(const QString& host)
{
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
           host == QLatin1String("::1");
}

bool isHttps(const QUrl& url)
{
    return url.scheme() == QLatin1String("https");
}

} // namespace

TransferSettings TransferSettings::forBuild()
{
    TransferSettings settings;
    settings.development = build::kDevelopment;
    return settings;
}

bool isLocalTransferHost(const QString& host)
{
    return isLoopbackHost(host) || host == QLatin1String("host.docker.internal") ||
           host == QLatin1String("host.containers.internal");
}

bool transferSchemeAllowed(const QUrl& url, const TransferSettings& settings)
{
    if (isHttps(url))
        return true;
    return url.scheme() == QLatin1String("http") && settings.development &&
           isLoopbackHost(url.host());
}

bool relaxesCertificates(const QUrl& url, const TransferSettings& settings)
{
    return settings.development && isHttps(url) && isLocalTransferHost(url.host());
}

bool redirectAllowed(const QUrl& from, const QUrl& to, const TransferSettings& settings)
{
    if (isHttps(from) && !isHttps(to))
        return false;
    return to.isValid() && transferSchemeAllowed(to, settings);
}

TransferClient::TransferClient(const QUrl& url, TransferSettings settings)
    : m_settings(settings)
    , m_current(url)
{
    m_stall.setSingleShot(true);
    m_stall.setInterval(m_settings.stallLimit);
}

QNetworkRequest TransferClient::request() const
{
    QNetworkRequest request(m_current);
    // Each redirect is checked before it is followed (see watch()).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

QNetworkReply* TransferClient::get()
{
    QNetworkReply* reply = m_network.get(request());
    watch(reply);
    return reply;
}

QNetworkReply* TransferClient::post(QHttpMultiPart* form)
{
    QNetworkReply* reply = m_network.post(request(), form);
    form->setParent(reply);
    watch(reply);
    return reply;
}

void TransferClient::watch(QNetworkReply* reply)
{
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
        if (!redirectAllowed(m_current, target, m_settings)) {
            m_refusedRedirect = true;
            reply->abort();
            return;
        }
        m_current = target;
        emit reply->redirectAllowed();
    });
    // Decided per connection: after a redirect to another host, that host's certificate is
    // checked on its own terms.
    connect(reply, &QNetworkReply::sslErrors, this, [this, reply](const QList<QSslError>& errors) {
        if (relaxesCertificates(m_current, m_settings))
            reply->ignoreSslErrors(errors);
    });

    const auto moved = [this] {
        if (!m_stalled)
            m_stall.start();
    };
    connect(reply, &QNetworkReply::downloadProgress, this, moved);
    connect(reply, &QNetworkReply::uploadProgress, this, moved);
    connect(reply, &QNetworkReply::readyRead, this, moved);
    connect(reply, &QNetworkReply::finished, &m_stall, &QTimer::stop);
    connect(&m_stall, &QTimer::timeout, reply, [this, reply] {
        m_stalled = true;
        reply->abort();
    });
    m_stall.start();
}

std::unique_ptr<TransferClient> build_local_aware_http_client(const QUrl& url,
                                                              const TransferSettings& settings)
{
    if (isHttps(url) && !QSslSocket::supportsSsl())
        return nullptr;
    return std::make_unique<TransferClient>(url, settings);
}

} // namespace parlino::host
