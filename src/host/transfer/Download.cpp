#include "host/transfer/Download.h"

#include "host/platform/SaveDialog.h"
#include "host/transfer/FileNames.h"
#include "host/transfer/TransferTexts.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QNetworkReply>

namespace parlino::host {

namespace texts = transfer_texts;

namespace {

constexpr qint64 kWriteChunk = 64 * 1024;

SaveOutcome failed(const char* text)
{
    SaveOutcome outcome;
    outcome.error = QString::fromUtf8(text);
    return outcome;
}

// Whether the body that arrived can be held against the announced length: a compressed body
// is announced in its compressed size and arrives decoded.
bool lengthComparable(const QNetworkReply& reply)
{
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    return encoding.isEmpty() || encoding == "identity";
}

} // namespace

DownloadJob::DownloadJob(TransferClient& client, QString path, TransferProgress progress)
    : m_client(client)
    , m_file(path)
    , m_progress(std::move(progress))
{}

DownloadJob::~DownloadJob()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void DownloadJob::start()
{
    m_reply = m_client.get();
    // Never more than this between the socket and the file: the reply stops reading the socket
    // until the file has taken what it holds.
    m_reply->setReadBufferSize(m_client.settings().readBufferSize);
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadJob::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadJob::onFinished);
    if (m_progress)
        connect(m_reply, &QNetworkReply::downloadProgress, this,
                [this](qint64 received, qint64 total) { m_progress(received, total); });
}

bool DownloadJob::statusAccepted() const
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299;
}

void DownloadJob::onReadyRead()
{
    if (m_done)
        return;
    // A redirect being followed or an error answer: its body is nobody's file. The reply ends on
    // its own and onFinished() names the failure.
    if (!statusAccepted()) {
        m_reply->skip(m_reply->bytesAvailable());
        return;
    }
    writeAvailable();
}

bool DownloadJob::writeAvailable()
{
    if (!m_file.isOpen() && !m_file.open(QIODevice::WriteOnly)) {
        finish(QString::fromUtf8(texts::kDiskWriteFailed));
        return false;
    }
    while (m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(kWriteChunk);
        if (chunk.isEmpty())
            break;
        if (m_file.write(chunk) != chunk.size()) {
            finish(QString::fromUtf8(texts::kDiskWriteFailed));
            return false;
        }
        m_written += chunk.size();
    }
    return true;
}

void DownloadJob::onFinished()
{
    if (m_done)
        return;
    if (m_client.stalled() || m_client.refusedRedirect() || !statusAccepted()) {
        finish(QString::fromUtf8(texts::kDownloadFailed));
        return;
    }
    // An accepted answer whose body broke off (the connection closed, a reset) is unreadable.
    if (m_reply->error() != QNetworkReply::NoError) {
        finish(QString::fromUtf8(texts::kBodyUnreadable));
        return;
    }
    if (!writeAvailable())
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && lengthComparable(*m_reply) && length.toLongLong() != m_written) {
        finish(QString::fromUtf8(texts::kBodyUnreadable));
        return;
    }
    if (!m_file.commit()) {
        finish(QString::fromUtf8(texts::kDiskWriteFailed));
        return;
    }
    finish(std::nullopt);
}

void DownloadJob::finish(std::optional<QString> error)
{
    if (m_done)
        return;
    m_done = true;
    m_error = std::move(error);
    // Without a commit the temporary file goes and whatever was at the path stays as it was.
    if (m_error && m_file.isOpen())
        m_file.cancelWriting();
    if (m_reply) {
        m_reply->disconnect(this);
        if (m_reply->isRunning())
            m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    emit done();
}

QCoro::Task<SaveOutcome> saveAttachmentFile(QString url, QString fileName,
                                            QPointer<SaveDialog> dialog, TransferSettings settings,
                                            TransferProgress progress)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative())
        co_return failed(texts::kDownloadInvalidUrl);
    const QString scheme = parsed.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        co_return failed(texts::kDownloadScheme);
    if (parsed.host().isEmpty())
        co_return failed(texts::kDownloadInvalidUrl);
    if (!transferSchemeAllowed(parsed, settings))
        co_return failed(texts::kDownloadScheme);

    if (!dialog)
        co_return failed(texts::kDialogFailed);
    const SaveChoice choice = co_await dialog->chooseSavePath(sanitize_file_name(fileName));
    if (choice.status == SaveChoice::Status::Unavailable)
        co_return failed(texts::kDialogFailed);
    if (choice.status == SaveChoice::Status::Cancelled) {
        SaveOutcome outcome;
        outcome.cancelled = true;
        co_return outcome;
    }

    const std::unique_ptr<TransferClient> client = build_local_aware_http_client(parsed, settings);
    if (!client)
        co_return failed(texts::kClientFailed);
    DownloadJob job(*client, choice.path, std::move(progress));
    job.start();
    if (!job.isDone())
        co_await qCoro(&job, &DownloadJob::done);
    if (job.error()) {
        SaveOutcome outcome;
        outcome.error = job.error();
        co_return outcome;
    }
    SaveOutcome outcome;
    outcome.saved = true;
    outcome.path = target_path_to_string(QFile::encodeName(choice.path));
    co_return outcome;
}

} // namespace parlino::host
