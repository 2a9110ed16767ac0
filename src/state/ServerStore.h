#pragma once

// The user's servers, each server's structure, members, roles and commands, and which server and
// channels are active.

#include "service/records/MiscRecords.h"
#include "service/records/ServerRecords.h"
#include "state/ProfilePatch.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::state {

struct MemberDirectoryState
{
    std::optional<QString> nextCursor;
    bool loading = false;

    friend bool operator==(const MemberDirectoryState&, const MemberDirectoryState&) = default;
};

class ServerStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ServerStore is created once by the application")

public:
    explicit ServerStore(QObject* parent = nullptr);

    const QList<service::Server>& servers() const { return m_servers; }
    const service::Server* server(const QString& serverId) const;
    std::optional<QString> activeServerId() const { return m_activeServerId; }
    std::optional<QString> activeChannelId() const { return m_activeChannelId; }
    std::optional<QString> activeTextChannelId() const { return m_activeTextChannelId; }
    QList<service::Category> categories(const QString& serverId) const;
    QList<service::Channel> channels(const QString& serverId) const;
    QList<service::Member> members(const QString& serverId) const;
    QList<service::Member> memberDirectory(const QString& serverId) const;
    // One member by id, from the full list or the directory; null when not listed. The pointer
    // is valid until the store changes.
    const service::Member* member(const QString& serverId, const QString& userId) const;
    const service::Member* directoryMember(const QString& serverId, const QString& userId) const;
    // The directory without a copy (empty when the server has none), and a number that moves on
    // every change of it, so that a reader can tell which list signals it has already followed.
    const QList<service::Member>& directoryEntries(const QString& serverId) const;
    quint64 memberDirectoryRevision(const QString& serverId) const;
    std::optional<MemberDirectoryState> memberDirectoryState(const QString& serverId) const;
    QList<service::Role> roles(const QString& serverId) const;
    QList<service::SlashCommand> commands(const QString& serverId) const;
    // Whether any of the seven per-server entries exists for the server.
    bool holdsServerData(const QString& serverId) const { return m_perServer.contains(serverId); }

    void setServers(const QList<service::Server>& servers);
    void addServer(const service::Server& server);
    void updateServer(const service::Server& server);
    void removeServer(const QString& serverId);
    void setActiveServer(const std::optional<QString>& serverId);
    void setCategories(const QString& serverId, const QList<service::Category>& categories);
    void setChannels(const QString& serverId, const QList<service::Channel>& channels);
    void setMembers(const QString& serverId, const QList<service::Member>& members);
    void setRoles(const QString& serverId, const QList<service::Role>& roles);
    void setCommands(const QString& serverId, const QList<service::SlashCommand>& commands);
    void setMemberDirectoryPage(const QString& serverId, const service::MemberDirectoryPage& page);
    void appendMemberDirectoryPage(const QString& serverId,
                                   const service::MemberDirectoryPage& page);
    void setMemberDirectoryLoading(const QString& serverId, bool loading);
    void updateMemberRoles(const QString& serverId, const QString& userId,
                           const QStringList& roleIds);
    void updateMemberMute(const QString& serverId, const QString& userId, bool isMuted);
    void updateMemberTextMute(const QString& serverId, const QString& userId, bool isTextMuted);
    void updateMemberTimeout(const QString& serverId, const QString& userId,
                             const std::optional<QString>& timedOutUntil);
    void updateMemberMentionsEnabled(const QString& serverId, const QString& userId,
                                     bool mentionsEnabled);
    void setActiveChannel(const std::optional<QString>& channelId);
    void setActiveTextChannel(const std::optional<QString>& channelId);
    void updateMemberStatus(const QString& userId, const QString& status);
    void updateMemberProfile(const QString& userId, const ProfilePatch& patch);
    void reset();

signals:
    void serversChanged();
    void activeServerIdChanged();
    void activeChannelIdChanged();
    void activeTextChannelIdChanged();
    void categoriesChanged(const QString& serverId);
    void channelsChanged(const QString& serverId);
    void membersChanged(const QString& serverId);
    void memberDirectoryChanged(const QString& serverId);
    void memberDirectoryStateChanged(const QString& serverId);
    void rolesChanged(const QString& serverId);
    void commandsChanged(const QString& serverId);
    // One member's entry changed in the full list or the directory. Presence changes come only
    // this way; other member changes also announce their whole lists.
    void memberChanged(const QString& serverId, const QString& userId);
    // A page added the directory's rows from firstRow on; sent before memberDirectoryChanged.
    void memberDirectoryAppended(const QString& serverId, qsizetype firstRow);

private:
    struct PerServer
    {
        QList<service::Category> categories;
        QList<service::Channel> channels;
        QList<service::Member> members;
        QList<service::Member> memberDirectory;
        QHash<QString, qsizetype> memberRow;    // userId to its row in members
        QHash<QString, qsizetype> directoryRow; // userId to its row in memberDirectory
        quint64 directoryRevision = 0;
        std::optional<MemberDirectoryState> memberDirectoryState;
        QList<service::Role> roles;
        QList<service::SlashCommand> commands;
    };

    const PerServer* find(const QString& serverId) const;
    void announceDropped(const QString& serverId, const PerServer& data);
    void setDirectoryState(const QString& serverId, const MemberDirectoryState& state);
    template <typename Change>
    void changeMember(const QString& serverId, const QString& userId, Change change,
                      bool wholeLists = true);
    static void shareWithDirectory(PerServer& entry);
    void intern(service::Member& member);
    void setIds(const std::optional<QString>& serverId, const std::optional<QString>& channelId,
                const std::optional<QString>& textChannelId);

    QList<service::Server> m_servers;
    std::optional<QString> m_activeServerId;
    std::optional<QString> m_activeChannelId;
    std::optional<QString> m_activeTextChannelId;
    QHash<QString, PerServer> m_perServer;
    QSet<QString> m_texts; // interned role ids and presence values
};

} // namespace parlino::state
