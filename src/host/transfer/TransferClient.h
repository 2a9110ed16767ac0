#pragma once

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

class QHttpMultiPart;
class QNetworkReply;

namespace parlino::host {

// Bytes done and the whole size (-1 when unknown), as a transfer goes.
using TransferProgress = std::function<void(qint64 done, qint64 total)>;

struct TransferSettings
{
    // Development builds accept loopback http and self-signed certificates on local hosts
    // (a local storage service); release builds never do.
    bool development = false;
    // A transfer with no bytes moving for this long fails.
    std::chrono::milliseconds stallLimit{std::chrono::seconds(60)};
    // What a download holds in memory between the socket and the file at most.
    qint64 readBufferSize = 256 * 1024;

    static TransferSettings forBuild();
};

// localhost, the IPv4 and IPv6 loopback addresses and the names container runtimes give the
// machine they run on; compared exactly (the URL parser has lower-cased the host).
bool isLocalTransferHost(const QString& host);
// Presigned addresses are credentials: https only, except loopback http in development.
bool transferSchemeAllowed(const QUrl& url, const TransferSettings& settings);
// Whether a certificate the system does not trust is accepted for this address.
bool relaxesCertificates(const QUrl& url, const TransferSettings& settings);
// A redirect that keeps the transfer as safe as it was: never from https to http, and only to
// an address a transfer may use at all.
bool redirectAllowed(const QUrl& from, const QUrl& to, const TransferSettings& settings);

// The network side of one transfer: its own access manager, the request settings, and the rules
// applied to every connection of its one reply (redirect checks, the certificate rule decided
// per connection host, the stall limit).
class TransferClient : public QObject
{
    Q_OBJECT
public:
    TransferClient(const QUrl& url, TransferSettings settings);

    // The reply is the caller's; it is watched until it finishes.
    QNetworkReply* get();
    // `form` becomes the reply's.
    QNetworkReply* post(QHttpMultiPart* form);

    const TransferSettings& settings() const { return m_settings; }
    // The address the reply is at now, after the redirects it followed.
    const QUrl& currentUrl() const { return m_current; }
    // No bytes moved within the stall limit and the reply was aborted.
    bool stalled() const { return m_stalled; }
    // A redirect was refused and the reply was aborted.
    bool refusedRedirect() const { return m_refusedRedirect; }

private:
    QNetworkRequest request() const;
    void watch(QNetworkReply* reply);

    TransferSettings m_settings;
    QUrl m_current;
    QNetworkAccessManager m_network;
    QTimer m_stall;
    bool m_stalled = false;
    bool m_refusedRedirect = false;
};

// The transfer client for `url`; nothing when it cannot be built (no TLS for an https address).
std::unique_ptr<TransferClient> build_local_aware_http_client(const QUrl& url,
                                                              const TransferSettings& settings);

} // namespace parlino::host
