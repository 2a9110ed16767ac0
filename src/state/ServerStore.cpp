#include "state/ServerStore.h"

#include <QSet>

namespace parlino::state {

using service::Category;
using service::Channel;
using service::Member;
using service::MemberDirectoryPage;
using service::Role;
using service::Server;
using service::SlashCommand;

namespace {

template <typename T> bool replaceIfDifferent(T& slot, const T& value)
{
    if (slot == value)
        return false;
    slot = value;
    return true;
}

QHash<QString, qsizetype> rowsByUser(const QList<Member>& members)
{
    QHash<QString, qsizetype> rows;
    rows.reserve(members.size());
    // Backwards, so that a repeated id keeps its first row.
    for (qsizetype row = members.size() - 1; row >= 0; --row)
        rows.insert(members.at(row).userId, row);
    return rows;
}

// Equal texts of the same member in both lists end up as one shared string.
void shareText(QString& target, const QString& source)
{
    if (!target.isSharedWith(source) && target == source)
        target = source;
}

void shareText(std::optional<QString>& target, const std::optional<QString>& source)
{
    if (target && source)
        shareText(*target, *source);
}

void shareStrings(Member& target, const Member& source)
{
    shareText(target.userId, source.userId);
    shareText(target.username, source.username);
    shareText(target.displayName, source.displayName);
    shareText(target.nickname, source.nickname);
    shareText(target.avatarUrl, source.avatarUrl);
    shareText(target.status, source.status);
    shareText(target.joinedAt, source.joinedAt);
    if (!target.roleIds.isSharedWith(source.roleIds) && target.roleIds == source.roleIds)
        target.roleIds = source.roleIds;
}

std::optional<QString> firstTextChannel(const QList<Channel>& channels)
{
    for (const Channel& channel : channels) {
        if (channel.type == QLatin1String("text"))
            return channel.id;
    }
    return std::nullopt;
}

} // namespace

ServerStore::ServerStore(QObject* parent)
    : QObject(parent)
{}

const Server* ServerStore::server(const QString& serverId) const
{
    for (const Server& server : m_servers) {
        if (server.id == serverId)
            return &server;
    }
    return nullptr;
}

const ServerStore::PerServer* ServerStore::find(const QString& serverId) const
{
    const auto it = m_perServer.constFind(serverId);
    return it == m_perServer.cend() ? nullptr : &*it;
}

QList<Category> ServerStore::categories(const QString& serverId) const
{
    const PerServer* entry = find(serverId);
    return entry ? entry->categories : QList<Category>{};
}

QList<Channel> ServerStore::channels(const QString& serverId) const
{
    const PerServer* entry = find(serverId);
    return entry ? entry->channels : QList<Channel>{};
}

QList<Member> ServerStore::members(const QString& serverId) const
{
    const PerServer* entry = find(serverId);
    return entry ? entry->members : QList<Member>{};
}

QList<Member> ServerStore::memberDirectory(const QString& serverId) const
{
    const PerServer* entry = find(serverId);
    return entry ? entry->memberDirectory : QList<Member>{};
}

std::optional<MemberDirectoryState> ServerStore::memberDirectoryState(const QString& serverId) const
{
    const PerServer* entry = find(serverId);
    return entry ? entry->memberDirectoryState : std::nullopt;
}

QList<Role> ServerStore::roles(const QString& serverId) const
{
    const PerServer* entry = find(serverId);
    return entry ? entry->roles : QList<Role>{};
}

QList<SlashCommand> ServerStore::commands(const QString& serverId) const
{
    const PerServer* entry = find(serverId);
    return entry ? entry->commands : QList<SlashCommand>{};
}

void ServerStore::setServers(const QList<Server>& servers)
{
    if (replaceIfDifferent(m_servers, servers))
        emit serversChanged();
}

void ServerStore::addServer(const Server& server)
{
    m_servers.append(server);
    emit serversChanged();
}

void ServerStore::updateServer(const Server& server)
{
    for (Server& entry : m_servers) {
        if (entry.id != server.id)
            continue;
        if (replaceIfDifferent(entry, server))
            emit serversChanged();
        return;
    }
}

void ServerStore::removeServer(const QString& serverId)
{
    const qsizetype removed =
        m_servers.removeIf([&](const Server& server) { return server.id == serverId; });
    const std::optional<PerServer> data =
        m_perServer.contains(serverId) ? std::optional(m_perServer.take(serverId)) : std::nullopt;
    if (removed > 0)
        emit serversChanged();
    if (m_activeServerId == serverId)
        setIds(std::nullopt, std::nullopt, std::nullopt);
    if (data)
        announceDropped(serverId, *data);
}

void ServerStore::announceDropped(const QString& serverId, const PerServer& data)
{
    // Readers of the dropped entries see them fall back to their defaults.
    if (!data.categories.isEmpty())
        emit categoriesChanged(serverId);
    if (!data.channels.isEmpty())
        emit channelsChanged(serverId);
    if (!data.members.isEmpty())
        emit membersChanged(serverId);
    if (!data.memberDirectory.isEmpty())
        emit memberDirectoryChanged(serverId);
    if (data.memberDirectoryState)
        emit memberDirectoryStateChanged(serverId);
    if (!data.roles.isEmpty())
        emit rolesChanged(serverId);
    if (!data.commands.isEmpty())
        emit commandsChanged(serverId);
}

void ServerStore::setActiveServer(const std::optional<QString>& serverId)
{
    std::optional<QString> channelId;
    if (serverId) {
        if (const PerServer* entry = find(*serverId))
            channelId = firstTextChannel(entry->channels);
    }
    setIds(serverId, channelId, channelId);
}

void ServerStore::setIds(const std::optional<QString>& serverId,
                         const std::optional<QString>& channelId,
                         const std::optional<QString>& textChannelId)
{
    // All three are installed before anyone hears of them, so readers never see a mix.
    const bool serverMoved = replaceIfDifferent(m_activeServerId, serverId);
    const bool channelMoved = replaceIfDifferent(m_activeChannelId, channelId);
    const bool textMoved = replaceIfDifferent(m_activeTextChannelId, textChannelId);
    if (serverMoved)
        emit activeServerIdChanged();
    if (channelMoved)
        emit activeChannelIdChanged();
    if (textMoved)
        emit activeTextChannelIdChanged();
}

void ServerStore::setCategories(const QString& serverId, const QList<Category>& categories)
{
    if (replaceIfDifferent(m_perServer[serverId].categories, categories))
        emit categoriesChanged(serverId);
}

void ServerStore::setChannels(const QString& serverId, const QList<Channel>& channels)
{
    if (replaceIfDifferent(m_perServer[serverId].channels, channels))
        emit channelsChanged(serverId);
}

void ServerStore::setMembers(const QString& serverId, const QList<Member>& members)
{
    PerServer& entry = m_perServer[serverId];
    if (!replaceIfDifferent(entry.members, members))
        return;
    for (Member& member : entry.members)
        intern(member);
    entry.memberRow = rowsByUser(entry.members);
    shareWithDirectory(entry);
    emit membersChanged(serverId);
}

void ServerStore::intern(Member& member)
{
    // Role ids and presence values repeat across thousands of members: one copy of each.
    const auto one = [this](QString& text) {
        const auto known = m_texts.constFind(text);
        if (known == m_texts.cend())
            m_texts.insert(text);
        else if (!text.isSharedWith(*known))
            text = *known;
    };
    for (QString& roleId : member.roleIds)
        one(roleId);
    one(member.status);
}

void ServerStore::shareWithDirectory(PerServer& entry)
{
    if (entry.members.isEmpty() || entry.memberDirectory.isEmpty())
        return;
    for (Member& listed : entry.memberDirectory) {
        const auto row = entry.memberRow.constFind(listed.userId);
        if (row != entry.memberRow.cend())
            shareStrings(listed, entry.members.at(*row));
    }
}

const Member* ServerStore::member(const QString& serverId, const QString& userId) const
{
    const PerServer* entry = find(serverId);
    if (!entry)
        return nullptr;
    const auto row = entry->memberRow.constFind(userId);
    return row == entry->memberRow.cend() ? nullptr : &entry->members.at(*row);
}

const QList<Member>& ServerStore::directoryEntries(const QString& serverId) const
{
    static const QList<Member> none;
    const PerServer* entry = find(serverId);
    return entry ? entry->memberDirectory : none;
}

quint64 ServerStore::memberDirectoryRevision(const QString& serverId) const
{
    const PerServer* entry = find(serverId);
    return entry ? entry->directoryRevision : 0;
}

const Member* ServerStore::directoryMember(const QString& serverId, const QString& userId) const
{
    const PerServer* entry = find(serverId);
    if (!entry)
        return nullptr;
    const auto row = entry->directoryRow.constFind(userId);
    return row == entry->directoryRow.cend() ? nullptr : &entry->memberDirectory.at(*row);
}

void ServerStore::setRoles(const QString& serverId, const QList<Role>& roles)
{
    if (replaceIfDifferent(m_perServer[serverId].roles, roles))
        emit rolesChanged(serverId);
}

void ServerStore::setCommands(const QString& serverId, const QList<SlashCommand>& commands)
{
    if (replaceIfDifferent(m_perServer[serverId].commands, commands))
        emit commandsChanged(serverId);
}

void ServerStore::setDirectoryState(const QString& serverId, const MemberDirectoryState& state)
{
    if (replaceIfDifferent(m_perServer[serverId].memberDirectoryState,
                           std::optional<MemberDirectoryState>(state)))
        emit memberDirectoryStateChanged(serverId);
}

void ServerStore::setMemberDirectoryPage(const QString& serverId, const MemberDirectoryPage& page)
{
    PerServer& entry = m_perServer[serverId];
    const bool listMoved = replaceIfDifferent(entry.memberDirectory, page.members);
    if (listMoved) {
        ++entry.directoryRevision;
        for (Member& member : entry.memberDirectory)
            intern(member);
        entry.directoryRow = rowsByUser(entry.memberDirectory);
        shareWithDirectory(entry);
        emit memberDirectoryChanged(serverId);
    }
    setDirectoryState(serverId, {page.nextCursor, false});
}

void ServerStore::appendMemberDirectoryPage(const QString& serverId,
                                            const MemberDirectoryPage& page)
{
    PerServer& entry = m_perServer[serverId];
    QList<Member>& directory = entry.memberDirectory;
    // The index is kept with the list, so a page costs its own size, not the directory's.
    QHash<QString, qsizetype>& rowOfUser = entry.directoryRow;
    const qsizetype firstNew = directory.size();
    QStringList replaced;
    bool listMoved = false;
    for (const Member& member : page.members) {
        const auto it = rowOfUser.constFind(member.userId);
        Member* slot = nullptr;
        if (it != rowOfUser.cend()) {
            if (!replaceIfDifferent(directory[*it], member))
                continue;
            slot = &directory[*it];
            replaced.append(member.userId);
        } else {
            rowOfUser.insert(member.userId, directory.size());
            directory.append(member);
            slot = &directory.last();
        }
        listMoved = true;
        intern(*slot);
        const auto listed = entry.memberRow.constFind(member.userId);
        if (listed != entry.memberRow.cend())
            shareStrings(*slot, entry.members.at(*listed));
    }
    if (listMoved) {
        // Read before anyone hears of it: a slot may change the store.
        const bool appended = directory.size() > firstNew;
        ++entry.directoryRevision;
        for (const QString& userId : std::as_const(replaced))
            emit memberChanged(serverId, userId);
        if (appended)
            emit memberDirectoryAppended(serverId, firstNew);
        emit memberDirectoryChanged(serverId);
    }
    setDirectoryState(serverId, {page.nextCursor, false});
}

void ServerStore::setMemberDirectoryLoading(const QString& serverId, bool loading)
{
    const PerServer* entry = find(serverId);
    std::optional<QString> cursor;
    if (entry && entry->memberDirectoryState)
        cursor = entry->memberDirectoryState->nextCursor;
    setDirectoryState(serverId, {cursor, loading});
}

template <typename Change>
void ServerStore::changeMember(const QString& serverId, const QString& userId, Change change,
                               bool wholeLists)
{
    const auto it = m_perServer.find(serverId);
    if (it == m_perServer.end())
        return;
    bool membersMoved = false;
    bool directoryMoved = false;
    const auto memberRow = it->memberRow.constFind(userId);
    if (memberRow != it->memberRow.cend())
        membersMoved = change(it->members[*memberRow]);
    const auto directoryRow = it->directoryRow.constFind(userId);
    if (directoryRow != it->directoryRow.cend())
        directoryMoved = change(it->memberDirectory[*directoryRow]);
    if (!membersMoved && !directoryMoved)
        return;
    if (directoryMoved)
        ++it->directoryRevision;
    emit memberChanged(serverId, userId);
    if (!wholeLists)
        return;
    if (membersMoved)
        emit membersChanged(serverId);
    if (directoryMoved)
        emit memberDirectoryChanged(serverId);
}

void ServerStore::updateMemberRoles(const QString& serverId, const QString& userId,
                                    const QStringList& roleIds)
{
    changeMember(serverId, userId,
                 [&](Member& member) { return replaceIfDifferent(member.roleIds, roleIds); });
}

void ServerStore::updateMemberMute(const QString& serverId, const QString& userId, bool isMuted)
{
    changeMember(serverId, userId,
                 [&](Member& member) { return replaceIfDifferent(member.isMuted, isMuted); });
}

void ServerStore::updateMemberTextMute(const QString& serverId, const QString& userId,
                                       bool isTextMuted)
{
    changeMember(serverId, userId, [&](Member& member) {
        return replaceIfDifferent(member.isTextMuted, isTextMuted);
    });
}

void ServerStore::updateMemberTimeout(const QString& serverId, const QString& userId,
                                      const std::optional<QString>& timedOutUntil)
{
    changeMember(serverId, userId, [&](Member& member) {
        return replaceIfDifferent(member.timedOutUntil, timedOutUntil);
    });
}

void ServerStore::updateMemberMentionsEnabled(const QString& serverId, const QString& userId,
                                              bool mentionsEnabled)
{
    changeMember(serverId, userId, [&](Member& member) {
        return replaceIfDifferent(member.mentionsEnabled, mentionsEnabled);
    });
}

void ServerStore::setActiveChannel(const std::optional<QString>& channelId)
{
    if (replaceIfDifferent(m_activeChannelId, channelId))
        emit activeChannelIdChanged();
}

void ServerStore::setActiveTextChannel(const std::optional<QString>& channelId)
{
    if (replaceIfDifferent(m_activeTextChannelId, channelId))
        emit activeTextChannelIdChanged();
}

void ServerStore::updateMemberStatus(const QString& userId, const QString& status)
{
    // Collected first: a slot may call back into the store while we notify. A presence change
    // is announced per member only: the lists around it stay as they were.
    const QList<QString> serverIds = m_perServer.keys();
    for (const QString& serverId : serverIds) {
        changeMember(
            serverId, userId,
            [&](Member& member) {
                if (!replaceIfDifferent(member.status, status))
                    return false;
                intern(member);
                return true;
            },
            false);
    }
}

void ServerStore::updateMemberProfile(const QString& userId, const ProfilePatch& patch)
{
    if (patch.isEmpty())
        return;
    const QList<QString> serverIds = m_perServer.keys();
    for (const QString& serverId : serverIds) {
        changeMember(serverId, userId, [&](Member& member) {
            return takeWholePatch(patch, member.displayName, member.avatarUrl, member.username);
        });
    }
}

void ServerStore::reset()
{
    const QHash<QString, PerServer> dropped = std::exchange(m_perServer, {});
    m_texts.clear();
    setServers({});
    setIds(std::nullopt, std::nullopt, std::nullopt);
    for (auto it = dropped.cbegin(); it != dropped.cend(); ++it)
        announceDropped(it.key(), *it);
}

} // namespace parlino::state
