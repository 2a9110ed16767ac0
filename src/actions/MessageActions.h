#pragma once

// A text channel's messages: history and jumps, read reports, the live group, what a message
// offers (edit, delete, pin, report, its attachments' addresses) and what the composer sends.

#include "actions/Scope.h"
#include "service/Result.h"
#include "service/records/MessageRecords.h"
#include "service/records/MiscRecords.h"
#include "service/rest/MessageApi.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

namespace parlino::actions {

class TransferActions;

class MessageActions : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;
    static constexpr int kContextSide = 25;
    static constexpr int kReportReasonLimit = 500;

    MessageActions(Scope scope, TransferActions& transfers, QObject* parent = nullptr);

    // The channel's newest page, or the window around a jump queued for it. A newer load of the
    // same channel makes an older answer moot.
    QCoro::Task<> loadChannel(QString channelId);
    // The page before the oldest listed message; nothing while loading or when none is left.
    QCoro::Task<> loadOlder(QString channelId);

    // The newest message the user has seen at the bottom of the channel. One report per channel
    // is in flight; newer ones wait and only the newest of them is sent.
    void reportRead(const QString& channelId, const QString& messageId);

    // The live group of the channel on screen.
    void joinChannelGroup(const QString& channelId);
    void leaveChannelGroup(const QString& channelId);

    // Each reports its outcome as a toast and answers whether it succeeded.
    QCoro::Task<bool> edit(QString channelId, QString messageId, QString content);
    QCoro::Task<bool> deleteMessage(QString channelId, QString messageId);
    QCoro::Task<bool> togglePin(QString channelId, QString messageId);
    // True when the dialog may close: sent, or already reported before.
    QCoro::Task<bool> report(QString channelId, QString messageId, QString reason);

    // A fresh address of an attachment, else the one the message carries.
    QCoro::Task<QString> attachmentAddress(QString channelId, QString messageId,
                                           service::Attachment attachment);

    // Saves an attachment where the user picks, with a fresh address; reports the outcome as a
    // toast (a cancelled save shows nothing) and answers whether a file was saved.
    QCoro::Task<bool> saveAttachment(QString channelId, QString messageId, QString attachmentId);

    // The composer's calls; their failures are the caller's to show.
    void sendTyping(const QString& channelId);
    QCoro::Task<service::Result<service::Done>>
    send(QString channelId, service::messageApi::ChannelMessageDraft draft);
    QCoro::Task<service::Result<service::Done>> executeCommand(QString channelId, QString commandId,
                                                               QString rawInput);
    // An upload session for the file, then the file itself; answers the session.
    QCoro::Task<service::Result<service::UploadSession>>
    uploadAttachment(QString channelId, QString path, QString fileName, QString contentType,
                     qint64 size);
    // The preview of an address; nothing when it fails. Answers of superseded calls are nothing.
    QCoro::Task<std::optional<service::LinkPreview>> resolveLinkPreview(QString url);
    // Makes resolveLinkPreview calls in flight answer nothing.
    void cancelLinkPreview() { ++m_previewGeneration; }

private:
    struct ReadReports
    {
        QString lastReported;
        QString inFlight;
        QString waiting;
        quint64 sent = 0;
        quint64 applied = 0;
    };
    QCoro::Task<> sendReadReport(QString channelId, QString messageId);

    Scope m_scope;
    TransferActions& m_transfers;
    QHash<QString, quint64> m_loadGeneration;
    QHash<QString, ReadReports> m_readReports;
    quint64 m_previewGeneration = 0;
};

} // namespace parlino::actions
