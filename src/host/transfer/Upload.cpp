#include "host/transfer/Upload.h"

#include "host/transfer/TransferTexts.h"

#include <QCoro/QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkReply>

namespace parlino::host {

namespace texts = transfer_texts;

namespace {

service::ApiError uploadError(const char* text, int status = 0)
{
    service::ApiError error;
    error.status = status;
    error.noResponse = status == 0;
    error.message = QString::fromUtf8(text);
    return error;
}

service::Result<service::Done> answerFor(int status)
{
    if (status >= 200 && status <= 299)
        return service::Done{};
    if (status == 413)
        return uploadError(texts::kTooLarge, status);
    if (status == 404)
        return uploadError(texts::kStorageMissing, status);
    service::ApiError error = uploadError(texts::kUploadFailed, status);
    error.message.replace(QLatin1String("{status}"), QString::number(status));
    return error;
}

// The fields as the session gives them; a value that is not text is sent as its JSON text form.
FormFields sessionFields(const QJsonObject& fields)
{
    FormFields out;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        out.append({it.key(), it.value().toVariant().toString()});
    return out;
}

} // namespace

QCoro::Task<service::Result<service::Done>> upload_presigned_post(QString url, FormFields fields,
                                                                  QString fileName,
                                                                  std::unique_ptr<QIODevice> body,
                                                                  TransferSettings settings,
                                                                  TransferProgress progress)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative())
        co_return uploadError(texts::kUploadInvalidUrl);
    const QString scheme = parsed.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        co_return uploadError(texts::kUploadScheme);
    if (parsed.host().isEmpty())
        co_return uploadError(texts::kUploadInvalidUrl);
    if (!transferSchemeAllowed(parsed, settings))
        co_return uploadError(texts::kUploadScheme);

    const std::optional<QString> contentType = uploadContentType(fields);
    if (contentType && !isValidMediaType(*contentType))
        co_return uploadError(texts::kContentTypeRejected);

    const std::unique_ptr<TransferClient> client = build_local_aware_http_client(parsed, settings);
    if (!client)
        co_return uploadError(texts::kClientFailed);
    QHttpMultiPart* form = buildUploadForm(fields, fileName, contentType, body.release());
    std::unique_ptr<QNetworkReply> reply(client->post(form));
    // The answer's body is never read; a small buffer keeps a long one from piling up.
    reply->setReadBufferSize(16 * 1024);
    // Qt ends an upload with a (0, 0) report that says nothing about the bytes sent.
    if (progress)
        QObject::connect(reply.get(), &QNetworkReply::uploadProgress, client.get(),
                         [progress](qint64 sent, qint64 total) {
                             if (sent > 0 || total > 0)
                                 progress(sent, total);
                         });
    co_await qCoro(reply.get()).waitForFinished();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (client->stalled() || client->refusedRedirect() || status == 0)
        co_return uploadError(texts::kStorageUnreachable);
    co_return answerFor(status);
}

QCoro::Task<service::Result<service::Done>> uploadToStorage(service::UploadSession session,
                                                            QString filePath,
                                                            TransferSettings settings,
                                                            TransferProgress progress)
{
    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(QIODevice::ReadOnly))
        co_return uploadError(texts::kBodyUnreadable);
    co_return co_await upload_presigned_post(session.uploadUrl, sessionFields(session.fields),
                                             QFileInfo(filePath).fileName(), std::move(file),
                                             settings, std::move(progress));
}

} // namespace parlino::host
