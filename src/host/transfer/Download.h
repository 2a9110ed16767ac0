#pragma once

#include "host/transfer/TransferClient.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSaveFile>
#include <optional>

class QNetworkReply;

namespace parlino::host {

class SaveDialog;

// How saving one attachment ended. `error` holds the host's text for the failed step.
struct SaveOutcome
{
    bool saved = false;
    bool cancelled = false;
    std::optional<QString> path;
    std::optional<QString> error;
};

// Asks the user where to save (the cleaned name only suggests), then streams the body into that
// file. The file appears only once the whole body has arrived: a failure leaves no partial file
// and keeps a file that was already at that path.
QCoro::Task<SaveOutcome> saveAttachmentFile(QString url, QString fileName,
                                            QPointer<SaveDialog> dialog, TransferSettings settings,
                                            TransferProgress progress = {});

// One GET into one file, at most the read buffer in memory.
class DownloadJob : public QObject
{
    Q_OBJECT
public:
    DownloadJob(TransferClient& client, QString path, TransferProgress progress);
    ~DownloadJob() override;

    void start();
    bool isDone() const { return m_done; }
    // Nothing when the file was saved.
    const std::optional<QString>& error() const { return m_error; }

signals:
    void done();

private:
    void onReadyRead();
    void onFinished();
    bool statusAccepted() const;
    bool writeAvailable();
    void finish(std::optional<QString> error);

    TransferClient& m_client;
    QSaveFile m_file;
    TransferProgress m_progress;
    QNetworkReply* m_reply = nullptr;
    qint64 m_written = 0;
    bool m_done = false;
    std::optional<QString> m_error;
};

} // namespace parlino::host
