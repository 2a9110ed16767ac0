#pragma once

// The open conversation in the friends workspace: which one is shown (the selection, else the
// draft contact), its header, members and voice, its messages with older pages and the typing
// line, the composer with its link preview, adding people, renaming and reporting.

#include "views/common/ViewModel.h"
#include "views/composer/LinkPreviewDraft.h"
#include "views/conversations/ConversationHeader.h"
#include "views/timeline/MessageListModel.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::views {

class ConversationViewModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Mode mode READ mode NOTIFY conversationChanged)
    Q_PROPERTY(QString conversationId READ conversationId NOTIFY conversationChanged)
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY headerChanged)
    Q_PROPERTY(bool isGroup READ isGroup NOTIFY headerChanged)
    Q_PROPERTY(QString title READ title NOTIFY headerChanged)
    Q_PROPERTY(QString kicker READ kicker NOTIFY headerChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY headerChanged)
    Q_PROPERTY(QString avatarText READ avatarText NOTIFY headerChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY headerChanged)
    Q_PROPERTY(QString typeChip READ typeChip NOTIFY headerChanged)
    Q_PROPERTY(QString lastMessageChip READ lastMessageChip NOTIFY headerChanged)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY headerChanged)
    Q_PROPERTY(QStringList memberPills READ memberPills NOTIFY headerChanged)
    Q_PROPERTY(QString draftServers READ draftServers NOTIFY headerChanged)
    Q_PROPERTY(QString leadLabel READ leadLabel NOTIFY headerChanged)
    Q_PROPERTY(QString leadText READ leadText NOTIFY headerChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY headerChanged)
    Q_PROPERTY(QString groupName READ groupName NOTIFY headerChanged)
    Q_PROPERTY(int voiceCount READ voiceCount NOTIFY voiceChanged)
    Q_PROPERTY(QStringList voicePills READ voicePills NOTIFY voiceChanged)
    // The call buttons: whether this conversation's call is the room the user is in, and
    // whether a voice connection is being set up (join and call wait for it).
    Q_PROPERTY(bool inThisCall READ inThisCall NOTIFY callChanged)
    Q_PROPERTY(bool voiceConnecting READ voiceConnecting NOTIFY callChanged)
    Q_PROPERTY(QString joinLabel READ joinLabel NOTIFY callChanged)
    Q_PROPERTY(QString callLabel READ callLabel NOTIFY callChanged)

    Q_PROPERTY(parlino::views::MessageListModel* messages READ messages CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY pagingChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY pagingChanged)
    // The history is complete (or there is none yet): the lead block opens the list.
    Q_PROPERTY(bool leadVisible READ leadVisible NOTIFY pagingChanged)
    Q_PROPERTY(QString typingText READ typingText NOTIFY typingChanged)

    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY composerChanged)
    Q_PROPERTY(bool previewVisible READ previewVisible NOTIFY previewChanged)
    Q_PROPERTY(bool previewLoading READ previewLoading NOTIFY previewChanged)
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY previewChanged)
    Q_PROPERTY(QString previewUrl READ previewUrl NOTIFY previewChanged)

    Q_PROPERTY(bool canAddPeople READ canAddPeople NOTIFY rightsChanged)
    Q_PROPERTY(bool canRename READ canRename NOTIFY rightsChanged)
    // Friends who are not members yet, as the group picker lists them.
    Q_PROPERTY(QVariantList addPeopleContacts READ addPeopleContacts NOTIFY rightsChanged)
    Q_PROPERTY(QString addPeopleTitle READ addPeopleTitle NOTIFY rightsChanged)
    Q_PROPERTY(QString addPeopleDescription READ addPeopleDescription NOTIFY rightsChanged)
    Q_PROPERTY(QString addPeopleConfirm READ addPeopleConfirm NOTIFY rightsChanged)
    Q_PROPERTY(bool addingPeople READ addingPeople NOTIFY dialogsChanged)
    Q_PROPERTY(bool renaming READ renaming NOTIFY dialogsChanged)

public:
    // Nothing chosen, a draft contact (the first message opens the conversation), or a
    // conversation.
    enum Mode { Empty, Draft, Conversation };
    Q_ENUM(Mode)

    static constexpr int kTypingIntervalMs = 2000;

    explicit ConversationViewModel(QObject* parent = nullptr);
    explicit ConversationViewModel(ViewContext& context, QObject* parent = nullptr);
    ~ConversationViewModel() override;

    Mode mode() const;
    QString conversationId() const { return m_conversationId.value_or(QString()); }
    bool hasSummary() const { return m_hasSummary; }
    bool isGroup() const { return m_header.group; }
    QString title() const { return m_header.title; }
    QString kicker() const { return m_header.kicker; }
    QString subtitle() const { return m_header.subtitle; }
    QString avatarText() const { return m_header.avatarText; }
    QString avatarUrl() const { return m_header.avatarUrl; }
    QString typeChip() const { return m_header.typeChip; }
    QString lastMessageChip() const { return m_header.lastMessageChip; }
    QString summaryText() const { return m_header.summaryText; }
    QStringList memberPills() const { return m_header.memberPills; }
    QString draftServers() const { return m_header.draftServers; }
    QString leadLabel() const { return m_header.leadLabel; }
    QString leadText() const { return m_header.leadText; }
    QString placeholder() const { return m_header.placeholder; }
    QString groupName() const { return m_header.groupName; }
    int voiceCount() const { return int(m_voicePills.size()); }
    QStringList voicePills() const { return m_voicePills; }
    bool inThisCall() const;
    bool voiceConnecting() const;
    QString joinLabel() const;
    QString callLabel() const;

    MessageListModel* messages() { return &m_messages; }
    bool loading() const;
    bool hasMore() const;
    bool leadVisible() const { return !hasMore() && !loading(); }
    QString typingText() const;

    QString text() const { return m_text; }
    bool sending() const { return m_sending > 0; }
    bool canSend() const { return !sending() && !m_text.trimmed().isEmpty(); }
    bool previewVisible() const { return m_linkPreview.visible(); }
    bool previewLoading() const { return m_linkPreview.loading(); }
    QVariantMap preview() const { return m_linkPreview.preview(); }
    QString previewUrl() const { return m_linkPreview.url(); }

    bool canAddPeople() const { return m_canAddPeople; }
    bool canRename() const { return m_canRename; }
    QVariantList addPeopleContacts() const { return m_addPeopleContacts; }
    QString addPeopleTitle() const;
    QString addPeopleDescription() const;
    QString addPeopleConfirm() const;
    bool addingPeople() const { return m_addingPeople; }
    bool renaming() const { return m_renaming; }

    // Every edit of the composer's text.
    Q_INVOKABLE void textEdited(const QString& text);
    // Enter without Shift, or the send button.
    Q_INVOKABLE void send();
    Q_INVOKABLE void dismissPreview() { m_linkPreview.dismiss(); }
    Q_INVOKABLE void loadOlder();
    // The messages held now; the list view takes them in only when it next lays itself out.
    Q_INVOKABLE int messageCount() const { return m_messages.rowCount(); }
    // The group picker's answer: user ids in the order picked, and the name.
    Q_INVOKABLE void addPeople(const QStringList& userIds, const QString& name);
    Q_INVOKABLE void rename(const QString& name);
    // Join, or Leave while in this conversation's call.
    Q_INVOKABLE void joinOrLeaveCall();
    // Joins first unless already in this call, then rings the others.
    Q_INVOKABLE void call();
    Q_INVOKABLE void report(const QString& messageId, const QString& reason);

    // What a message shows: its invite code (empty for none), its reply quote, its time.
    Q_INVOKABLE static QString inviteCodeOf(const QString& content);
    Q_INVOKABLE static QString quoteOf(const QVariant& replyTo);
    Q_INVOKABLE static QString timeOf(const QString& createdAt);
    Q_INVOKABLE static QString letterOf(const QString& name);

signals:
    void conversationChanged();
    void headerChanged();
    void voiceChanged();
    void callChanged();
    void pagingChanged();
    void typingChanged();
    void textChanged();
    void sendingChanged();
    void composerChanged();
    void previewChanged();
    void rightsChanged();
    void dialogsChanged();
    // The composer starts over from this text (empty after a send, the text again on failure).
    void textReset(const QString& text);
    // The list should show its newest message (another conversation, a new message, a reload).
    void scrollToEnd();
    void addPeopleFinished(bool closes);
    void renameFinished(bool closes);
    void reportFinished(const QString& messageId, bool closes);

protected:
    void contextReady() override;
    void retranslate() override;

private:
    void followTarget();
    void refreshHeader();
    void refreshRights();
    void refreshVoice();
    QString ownId() const;
    std::optional<state::ContactRecord> draftContact() const;

    MessageListModel m_messages;
    LinkPreviewDraft m_linkPreview;
    std::optional<QString> m_conversationId;
    bool m_draft = false;
    bool m_hasSummary = false;
    ConversationHeader m_header;
    QStringList m_voicePills;
    QString m_text;
    int m_sending = 0;
    QTimer m_typingTimer;
    bool m_canAddPeople = false;
    bool m_canRename = false;
    QVariantList m_addPeopleContacts;
    bool m_addingPeople = false;
    bool m_renaming = false;
    // Whether the next insert adds at the end (a new message) rather than an older page.
    bool m_appending = false;
};

} // namespace parlino::views
