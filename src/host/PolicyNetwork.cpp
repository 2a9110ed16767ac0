/*
 * Enforces a content policy on a QML engine at two points. The URL interceptor vets code and
 * url-property loads before the engine fetches them. A custom network access manager serves asset:
 * URLs from the compiled-in store and answers refused loads with local failing replies. LocalReply
 * is the in-memory reply used on both paths; it signals completion on a later event-loop turn, so
 * callers can connect first. installContentPolicy ties both pieces to the engine through one
 * holder object.
 */
#include "host/PolicyNetwork.h"

#include "host/AssetStore.h"

#include <QLoggingCategory>
#include <QQmlEngine>
#include <QTimer>

Q_LOGGING_CATEGORY(lcPolicy, "parlino.policy")

namespace parlino::host {

// Opened read-only at construction so readData can serve the body once one is set; the operation
// is always recorded as GET.
LocalReply::LocalReply(const QNetworkRequest& request, QObject* parent)
    : QNetworkReply(parent)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    open(QIODevice::ReadOnly);
}

// The policy header is attached only to HTML bodies. Signals go out through a zero timer because
// createRequest's caller gets the reply only after this returns and must be able to connect before
// they fire.
void LocalReply::finishWith(QByteArray body, const QByteArray& mimeType,
                            const QString& policyHeader)
{
    m_body = std::move(body);
    setHeader(QNetworkRequest::ContentTypeHeader, mimeType);
    setHeader(QNetworkRequest::ContentLengthHeader, m_body.size());
    if (mimeType.startsWith("text/html"))
        setRawHeader("Content-Security-Policy", policyHeader.toUtf8());
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
    setFinished(true);
    QTimer::singleShot(0, this, [this] {
        emit metaDataChanged();
        emit readyRead();
        emit finished();
    });
}

void LocalReply::failWith(NetworkError error, const QString& message)
{
    setError(error, message);
    setFinished(true);
    QTimer::singleShot(0, this, [this, error] {
        emit errorOccurred(error);
        emit finished();
    });
}

// Unread body bytes plus whatever QIODevice has buffered: for a 10-byte body after 4 bytes were
// read, that is 6 plus the buffer.
qint64 LocalReply::bytesAvailable() const
{
    return m_body.size() - m_offset + QIODevice::bytesAvailable();
}

qint64 LocalReply::readData(char* data, qint64 maxSize)
{
    // Returns -1, marking end of data, once the whole body has been consumed.
    if (m_offset >= m_body.size())
        return -1;
    const qint64 n = std::min(maxSize, m_body.size() - m_offset);
    std::memcpy(data, m_body.constData() + m_offset, static_cast<size_t>(n));
    m_offset += n;
    return n;
}

PolicyNetworkAccessManager::PolicyNetworkAccessManager(ContentPolicy policy, QObject* parent)
    : QNetworkAccessManager(parent)
    , m_policy(std::move(policy))
{}

QNetworkReply* PolicyNetworkAccessManager::createRequest(Operation op,
                                                         const QNetworkRequest& request,
                                                         QIODevice* outgoingData)
{
    const QUrl url = request.url();
    // asset: URLs never touch the network. Non-GET operations fail, paths the store knows are
    // served with its MIME type, and any other path fails as not found.
    if (url.scheme() == QLatin1String("asset")) {
        auto* reply = new LocalReply(request, this);
        if (op != GetOperation) {
            reply->failWith(QNetworkReply::ContentOperationNotPermittedError,
                            QStringLiteral("assets are read-only"));
        } else if (auto asset = AssetStore::serve(url.path())) {
            reply->finishWith(std::move(asset->bytes), asset->mimeType, m_policy.headerValue());
        } else {
            reply->failWith(QNetworkReply::ContentNotFoundError, QStringLiteral("no such asset"));
        }
        return reply;
    }
    // A non-asset URL passes when the policy allows it as any of the four kinds, since the request
    // does not say which kind it is.
    const bool allowed =
        m_policy.allows(ResourceKind::Image, url) || m_policy.allows(ResourceKind::Media, url) ||
        m_policy.allows(ResourceKind::Font, url) || m_policy.allows(ResourceKind::Connect, url);
    if (!allowed) {
        // Refusals are counted for refusedCount().
        ++m_refused;
        // Query, fragment and user info are stripped so that whatever they carry does not reach
        // the log.
        qCInfo(lcPolicy).noquote()
            << "[app] load refused by content policy:"
            << url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                   .toString();
        auto* reply = new LocalReply(request, this);
        reply->failWith(QNetworkReply::ContentAccessDenied,
                        QStringLiteral("refused by content policy"));
        return reply;
    }
    // Allowed loads go to the real network unchanged.
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
}

PolicyNetworkAccessManagerFactory::PolicyNetworkAccessManagerFactory(ContentPolicy policy)
    : m_policy(std::move(policy))
{}

// Each manager the engine asks for gets its own copy of the policy, with the parent the engine
// supplies.
QNetworkAccessManager* PolicyNetworkAccessManagerFactory::create(QObject* parent)
{
    return new PolicyNetworkAccessManager(m_policy, parent);
}

PolicyUrlInterceptor::PolicyUrlInterceptor(ContentPolicy policy)
    : m_policy(std::move(policy))
{}

QUrl PolicyUrlInterceptor::intercept(const QUrl& url, DataType type)
{
    // Starts as allowed, so data types not named in the switch pass unchanged.
    bool allowed = true;
    switch (type) {
    case QmlFile:
    case JavaScriptFile:
    case QmldirFile:
        allowed = m_policy.allows(ResourceKind::Code, url);
        break;
    case UrlString:
        // A relative or empty url is resolved against our own qrc: code later.
        if (url.isEmpty() || url.isRelative())
            return url;
        // A .qml named in a url property (Loader.source) is code; anything else is media.
        if (url.path().endsWith(QLatin1String(".qml")) ||
            url.path().endsWith(QLatin1String(".js")) || url.path().endsWith(QLatin1String(".mjs")))
            allowed = m_policy.allows(ResourceKind::Code, url);
        else
            allowed = m_policy.allows(ResourceKind::Image, url) ||
                      m_policy.allows(ResourceKind::Media, url) ||
                      url.scheme() == QLatin1String("image");
        break;
    }
    if (allowed)
        return url;
    qCInfo(lcPolicy).noquote()
        << "[app] url refused by content policy:"
        << url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
    // An empty URL makes the engine load nothing.
    return QUrl();
}

namespace {
// Keeps the interceptor and the factory alive exactly as long as the engine.
class PolicyHolder : public QObject
{
public:
    // Both members are built from copies of the same policy.
    PolicyHolder(const ContentPolicy& policy, QObject* parent)
        : QObject(parent)
        , interceptor(policy)
        , factory(policy)
    {}
    PolicyUrlInterceptor interceptor;
    PolicyNetworkAccessManagerFactory factory;
};
} // namespace

void installContentPolicy(QQmlEngine& engine, const ContentPolicy& policy)
{
    // Parenting the holder to the engine deletes it together with the engine, so the raw pointers
    // handed to the engine stay valid as long as the engine uses them.
    auto* holder = new PolicyHolder(policy, &engine);
    engine.addUrlInterceptor(&holder->interceptor);
    engine.setNetworkAccessManagerFactory(&holder->factory);
}

} // namespace parlino::host
