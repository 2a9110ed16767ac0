#pragma once

// What a member's menu does to them: roles and server mute (shown at once, put back on failure),
// timeouts, bans and removal, local audio, and the menu's own message, block and invite runs.

#include "actions/Scope.h"
#include "service/rest/ServerApi.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace parlino::actions {

class ServerActions;
class ConversationActions;
class ProfileActions;

class MemberActions : public QObject
{
    Q_OBJECT

public:
    MemberActions(Scope scope, ServerActions& servers, ConversationActions& conversations,
                  ProfileActions& profiles, QObject* parent = nullptr);

    // Writes the list into the member list and the directory first; a failure puts the old list
    // back, is reported and reloads the server. Answers whether the service took it.
    QCoro::Task<bool> setRoles(QString serverId, QString userId, QStringList roleIds);
    QCoro::Task<bool> setServerMute(QString serverId, QString userId, bool muted);

    // The moderation runs report success and failure as toasts and reload the server either way.
    // `name` is the member's name as the menu shows it. With `recordTimeout` the applied end (or
    // its clearing) is written into the store at once instead of waiting for the reload.
    QCoro::Task<bool> applyTimeout(QString serverId, QString userId, QString name,
                                   service::serverApi::TimeoutLength length,
                                   std::optional<QString> reason, bool recordTimeout);
    QCoro::Task<bool> clearTimeout(QString serverId, QString userId, QString name,
                                   bool recordTimeout);
    QCoro::Task<bool> ban(QString serverId, QString userId, QString name,
                          std::optional<QString> reason);
    QCoro::Task<bool> kick(QString serverId, QString userId, QString name);

    // Playback of the member for this user only, kept per server in the settings.
    void setLocallyMuted(const QString& serverId, const QString& userId, const QString& name,
                         bool muted);
    void setVolume(const QString& serverId, const QString& userId, int volume);

    // The menu's own runs (from a message's author): block or unblock and reload the friends;
    // invite to a server (its members read first when not loaded); open the direct message.
    QCoro::Task<bool> setBlocked(QString userId, QString name, bool blocked);
    QCoro::Task<bool> invite(QString serverId, QString userId, QString name);
    QCoro::Task<bool> openDirectMessage(QString userId);

    QCoro::Task<> refresh(QString serverId);

private:
    Scope m_scope;
    ServerActions& m_servers;
    ConversationActions& m_conversations;
    ProfileActions& m_profiles;
};

} // namespace parlino::actions
