#pragma once

// The signed-in workspace: the start-up load and the selection the views change (channel, home,
// conversation, the voice room's way back to text).

#include "actions/Scope.h"
#include "service/records/SocialRecords.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>

namespace parlino::actions {

class ServerActions;

// Most recent first: by lastMessageAt, else updatedAt.
QList<service::ConversationSummary>
sortedConversations(const QHash<QString, service::ConversationSummary>& all);

class WorkspaceActions : public QObject
{
    Q_OBJECT

public:
    WorkspaceActions(Scope scope, ServerActions& servers, QObject* parent = nullptr);

    // Servers, the notification center, friends and conversations side by side; then the hub;
    // then the first server is opened. A failed server list leaves the workspace empty.
    QCoro::Task<> startupLoad();
    // The signed-in page going away: its live session and its notification center end.
    void endSession();
    // Restarts the live connection; ends when the attempt does.
    QCoro::Task<> reconnect();

    // A text channel becomes the active one and read; a voice channel is joined.
    void selectChannel(const QString& channelId);
    // Back from a voice room: the text channel shown before, else the server's first one.
    void leaveVoiceChannel();
    void goHome();
    // The friends workspace and the conversation, with its summary read again.
    QCoro::Task<> openConversation(QString conversationId);
    // Keeps a conversation selected while there are any: the draft's, the selected one if it
    // still exists, else the most recent.
    void autoSelectConversation();
    // The friends overview read again; a failed read keeps what is shown. Only the newest of
    // reads side by side is applied.
    QCoro::Task<> reloadFriends();

private:
    // At start-up a failed read gives an empty overview.
    QCoro::Task<> readFriends(bool emptyOnFailure);
    QCoro::Task<> loadConversations();
    // Rejoins the room a restarted interface was in; true when it picked one.
    QCoro::Task<bool> resumeVoice();

    Scope m_scope;
    ServerActions& m_servers;
    quint64 m_friendsGeneration = 0;
};

} // namespace parlino::actions
