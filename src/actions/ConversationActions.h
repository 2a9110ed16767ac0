#pragma once

// Direct and group conversations: opening one (its live group, its notifications read, its
// history), older pages, sending (a draft's first message opens the conversation), adding people,
// renaming and reporting; and the friends workspace's operations on people: open a direct
// message, create a group, block or unblock, invite to a server.

#include "actions/Contacts.h"
#include "actions/Scope.h"
#include "service/records/MessageRecords.h"
#include "service/records/SocialRecords.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace parlino::actions {

class WorkspaceActions;

// A block's success toast names the person; its wording depends on where it was asked for.
struct BlockTexts
{
    QString blocked = QStringLiteral("app.page.blocked");
    QString unblocked = QStringLiteral("app.page.unblocked");
};

class ConversationActions : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;
    static constexpr int kReportReasonLimit = 500;

    // What a send carries besides the text.
    struct MessageDraft
    {
        QString content;
        std::optional<service::LinkPreview> linkPreview;
        bool suppressLinkPreview = false;
    };

    ConversationActions(Scope scope, WorkspaceActions& workspace, QObject* parent = nullptr);

    // The friends workspace with the person's conversation (their friend entry's, else the one
    // given); without one the person becomes the draft contact.
    void openDirectMessage(const Person& person);
    // Each reports its outcome as a toast and answers whether it worked.
    QCoro::Task<bool> createGroup(QStringList memberUserIds, QString name);
    QCoro::Task<bool> setBlocked(QString userId, QString displayName, bool blocked,
                                 BlockTexts texts = {});
    QCoro::Task<bool> inviteToServer(QString userId, QString displayName, QString serverId);
    QCoro::Task<> reloadFriends();

    // The conversation on screen, or none: its live group (the previous one is left), its
    // notifications read, its summary and newest page. Answers for a conversation no longer on
    // screen are dropped.
    void openConversation(const std::optional<QString>& conversationId);
    // The page before the oldest listed message; nothing while loading or when none is left.
    QCoro::Task<> loadOlder(QString conversationId);
    void sendTyping(const QString& conversationId);
    // Sends to the conversation; without one, a direct conversation with the draft contact is
    // opened first (and selected). The answered message is listed unless the hub listed it
    // already. On failure the error is shown, and a refusal (403) reloads the friends overview.
    QCoro::Task<bool> send(std::optional<QString> conversationId,
                           std::optional<ContactRecord> draftContact, MessageDraft draft);
    // Adds friends (a direct conversation becomes a group) and selects the answered
    // conversation, whose id may differ from the one given.
    QCoro::Task<bool> addMembers(QString conversationId, QStringList userIds, QString name);
    QCoro::Task<bool> rename(QString conversationId, QString name);
    // True when the dialog may close: sent, or already reported before.
    QCoro::Task<bool> report(QString conversationId, QString messageId, QString reason);

private:
    QCoro::Task<> load(QString conversationId, quint64 generation);
    // Whether the answer of an operation started at `generation` for the conversation still
    // belongs on screen, and whether it may clear the conversation's loading flag.
    bool current(const QString& conversationId, quint64 generation) const;
    bool mayClearLoading(const QString& conversationId, quint64 generation) const;
    QString ownId() const;

    Scope m_scope;
    WorkspaceActions& m_workspace;
    std::optional<QString> m_joined;
    quint64 m_openGeneration = 0;
    // Messages the user sent while the conversation's history was loading: the page replaces the
    // list, so they are listed again after it.
    QHash<QString, QList<service::ConversationMessage>> m_sentWhileLoading;
};

} // namespace parlino::actions
