#pragma once

// The message input of a text channel: files waiting to go, the reply, slash commands, the
// first link's preview, typing signals and the send sequence. The text itself lives in the
// mention editor; the view hands its plain and encoded forms in and takes replacements back.

#include "service/records/MessageRecords.h"
#include "service/records/MiscRecords.h"
#include "views/common/ViewModel.h"
#include "views/composer/LinkPreviewDraft.h"
#include "views/composer/PendingAttachments.h"

#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::views {

class ComposerModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY channelChanged)
    Q_PROPERTY(parlino::views::PendingAttachments* attachments READ attachments CONSTANT)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY stateChanged)
    Q_PROPERTY(bool canAttach READ canAttach NOTIFY stateChanged)
    Q_PROPERTY(bool replying READ replying NOTIFY replyChanged)
    Q_PROPERTY(QString replyAuthor READ replyAuthor NOTIFY replyChanged)
    Q_PROPERTY(QString replySnippet READ replySnippet NOTIFY replyChanged)
    Q_PROPERTY(QVariantList commandSuggestions READ commandSuggestions NOTIFY commandsChanged)
    Q_PROPERTY(int commandHighlight READ commandHighlight NOTIFY commandsChanged)
    // The command a send would run, when one is resolved.
    Q_PROPERTY(bool hasCommand READ hasCommand NOTIFY commandsChanged)
    Q_PROPERTY(QString commandBot READ commandBot NOTIFY commandsChanged)
    Q_PROPERTY(QString commandSyntax READ commandSyntax NOTIFY commandsChanged)
    Q_PROPERTY(QString commandDescription READ commandDescription NOTIFY commandsChanged)
    Q_PROPERTY(bool previewVisible READ previewVisible NOTIFY previewChanged)
    Q_PROPERTY(bool previewLoading READ previewLoading NOTIFY previewChanged)
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY previewChanged)
    Q_PROPERTY(QString previewUrl READ previewUrl NOTIFY previewChanged)

public:
    static constexpr int kTypingIntervalMs = 2000;
    static constexpr int kPreviewDelayMs = LinkPreviewDraft::kDelayMs;
    static constexpr int kReplySnippetLength = 80;

    explicit ComposerModel(QObject* parent = nullptr);
    ComposerModel(ViewContext& context, QObject* parent = nullptr);
    ~ComposerModel() override;

    QString channelId() const { return m_channelId; }
    void setChannelId(const QString& channelId);
    PendingAttachments* attachments() { return &m_attachments; }
    bool sending() const { return m_sending > 0; }
    bool canSend() const;
    bool canAttach() const;
    bool replying() const;
    QString replyAuthor() const;
    QString replySnippet() const;
    QVariantList commandSuggestions() const;
    int commandHighlight() const { return m_commandHighlight; }
    std::optional<service::SlashCommand> resolvedCommand() const;
    bool hasCommand() const { return resolvedCommand().has_value(); }
    QString commandBot() const;
    QString commandSyntax() const;
    QString commandDescription() const;
    bool previewVisible() const;
    bool previewLoading() const { return m_linkPreview.loading(); }
    QVariantMap preview() const;
    QString previewUrl() const { return m_linkPreview.url(); }

    // Every edit of the input: its plain text and caret.
    Q_INVOKABLE void textEdited(const QString& value, int caret);
    Q_INVOKABLE void caretMoved(int caret);
    // Arrows, Enter and Tab while commands are suggested; true when the key was used.
    Q_INVOKABLE bool handleCommandKey(int key);
    Q_INVOKABLE void applyCommand(int row);

    Q_INVOKABLE void addFiles(const QList<QUrl>& files);
    Q_INVOKABLE void removeAttachment(const QString& id);
    Q_INVOKABLE void clearAttachments();
    Q_INVOKABLE void clearReply();
    Q_INVOKABLE void dismissPreview();
    // encoded: the editor's value with mention tokens; plain: as shown ("@" + label).
    Q_INVOKABLE void send(const QString& encoded, const QString& plain);

signals:
    void channelChanged();
    void sendingChanged();
    void stateChanged();
    void replyChanged();
    void commandsChanged();
    void previewChanged();
    // The input takes this text and caret (a command was applied).
    void textReplaced(const QString& text, int caret);
    // The input starts over from this token text (empty after a send, the old text on failure).
    void textReset(const QString& encoded);
    void focusRequested();

protected:
    void contextReady() override;

private:
    QCoro::Task<> runSend(QString encoded, QString plain);
    // Uploads one waiting file unless it is up already; false when it failed (its error is set).
    QCoro::Task<bool> uploadOne(QString channelId, QString id);
    const PendingAttachment* pendingItem(const QString& id) const;
    void updateCommands();
    void clearAfterSend();
    QList<service::SlashCommand> serverCommands() const;
    std::optional<service::ChannelMessage> replyTarget() const;

    PendingAttachments m_attachments;
    QString m_channelId;
    std::optional<QString> m_serverId;
    QString m_value;
    int m_caret = -1;
    int m_sending = 0;

    QList<service::SlashCommand> m_suggestions;
    std::optional<qsizetype> m_triggerStart;
    int m_commandHighlight = 0;
    std::optional<QString> m_pickedCommandId;

    QTimer m_typingTimer;
    LinkPreviewDraft m_linkPreview;
};

} // namespace parlino::views
