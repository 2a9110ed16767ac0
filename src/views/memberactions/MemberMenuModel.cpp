/*
 * Drives the context menu for one user, opened either from a server's member list or from a
 * message author. openFor records the target and calls refresh, which looks up the member,
 * computes the viewer's rights and invite targets through the permission checks, and emits
 * changed. While the menu is active, store changes rerun refresh; friend and settings changes only
 * emit changed, because their getters read live. Each action sets a busy flag, starts a coroutine
 * against the actions layer, and then clears the flag and may emit done. openFor and clear bump
 * m_generation, and a coroutine whose captured generation no longer matches drops its result.
 */
#include "views/memberactions/MemberMenuModel.h"

#include "actions/Actions.h"
#include "i18n/Dictionary.h"
#include "state/AppState.h"
#include "state/permissions/PermissionChecks.h"
#include "state/permissions/RoleRanking.h"
#include "state/settings/SettingsStore.h"
#include "views/profile/ProfileText.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QVariantMap>

namespace parlino::views {

namespace {
// The swatch roleRows uses for a role whose colour is missing or empty.
const QString kSwatchDefault = QStringLiteral("#5c6578");
}

MemberMenuModel::MemberMenuModel(QObject* parent)
    : ViewModel(parent)
{}

MemberMenuModel::MemberMenuModel(ViewContext& context, QObject* parent)
    : MemberMenuModel(parent)
{
    adopt(&context);
}

void MemberMenuModel::contextReady()
{
    state::ServerStore& servers = state().servers;
    // Server-store changes rerun the whole permission computation, but only while the menu is
    // active.
    const auto follow = [this](const QString&) {
        if (active())
            refresh();
    };
    connect(&servers, &state::ServerStore::membersChanged, this, follow);
    connect(&servers, &state::ServerStore::memberDirectoryChanged, this, follow);
    connect(&servers, &state::ServerStore::rolesChanged, this, follow);
    // This signal is adapted through a lambda that passes an empty id to follow.
    connect(&servers, &state::ServerStore::serversChanged, this, [follow] { follow({}); });
    connect(&state().friends, &state::FriendsStore::friendsChanged, this,
            &MemberMenuModel::changed);
    connect(&state().friends, &state::FriendsStore::blocksChanged, this, &MemberMenuModel::changed);
    state::SettingsStore& settings = state::SettingsStore::shared();
    connect(&settings, &state::SettingsStore::memberVolumesByServerChanged, this,
            &MemberMenuModel::changed);
    connect(&settings, &state::SettingsStore::localMutedUsersByServerChanged, this,
            &MemberMenuModel::changed);
}

bool MemberMenuModel::openFor(const QString& serverId, const QString& userId, Place place,
                              const QString& fallbackName, const QString& fallbackUsername)
{
    // Bumping the generation first makes any coroutine still running for the previous target skip
    // its cleanup, which is why the busy flags are reset here instead.
    ++m_generation;
    m_serverId = serverId;
    m_userId = userId;
    m_place = place;
    m_fallbackName = fallbackName;
    m_fallbackUsername = fallbackUsername;
    m_savingRole.clear();
    m_invitingTo.clear();
    m_messageBusy = m_blockBusy = m_timeoutBusy = m_muteBusy = false;
    // Reset so that refresh sees no previous member and cannot emit memberLeft on behalf of the
    // earlier target.
    m_member.reset();
    refresh();
    // False means no entry would show, so there is nothing to open.
    return hasEntries();
}

// Unlike openFor, this sets the rights and lists directly without calling refresh, and it leaves
// the place and fallback names as they were.
void MemberMenuModel::clear()
{
    ++m_generation;
    m_serverId.clear();
    m_userId.clear();
    m_member.reset();
    m_assignable.clear();
    m_inviteServers.clear();
    m_savingRole.clear();
    m_invitingTo.clear();
    m_messageBusy = m_blockBusy = m_timeoutBusy = m_muteBusy = false;
    m_canManageRoles = m_canMessage = m_canLocalAudio = false;
    m_canTimeout = m_canMute = m_canBan = m_canKick = false;
    emit changed();
}

void MemberMenuModel::refresh()
{
    if (!hasContext())
        return;
    const state::AppState& app = state();
    const bool hadMember = m_member.has_value();
    // With an empty server id there is no member lookup and no server, so every server-side right
    // below stays false.
    m_member = m_serverId.isEmpty() ? std::nullopt : findMember(app, m_serverId, m_userId);
    const QString ownId = app.auth.user() ? app.auth.user()->id : QString();
    const service::Server* server = m_serverId.isEmpty() ? nullptr : app.servers.server(m_serverId);
    const QList<service::Role> roles = app.servers.roles(m_serverId);
    // The viewer's own member entry, looked up only when the server is known; when the viewer is
    // not found, the checks receive a null pointer.
    const std::optional<service::Member> actor =
        server ? findMember(app, m_serverId, ownId) : std::nullopt;
    const service::Member* actorEntry = actor ? &*actor : nullptr;

    m_assignable.clear();
    m_canManageRoles = m_canTimeout = m_canMute = m_canBan = m_canKick = false;
    if (m_member && server) {
        m_assignable = state::assignableRoles(server, ownId, actorEntry, roles);
        // Managing roles needs at least one role the viewer can assign as well as the right to
        // edit this member's roles.
        m_canManageRoles = !m_assignable.isEmpty() &&
                           state::canEditMemberRoles(server, ownId, actorEntry, *m_member, roles);
        m_canKick = state::canKick(server, ownId, actorEntry, *m_member, roles);
        m_canMute = state::canMute(server, ownId, actorEntry, *m_member, roles);
        m_canTimeout = state::canTimeout(server, ownId, actorEntry, *m_member, roles);
        m_canBan = state::canBan(server, ownId, actorEntry, *m_member, roles);
    }

    // Holds only servers whose member lists are non-empty, keyed by server id, and is passed with
    // the full server list to inviteTargetServers.
    QHash<QString, QList<service::Member>> memberLists;
    for (const service::Server& each : app.servers.servers()) {
        const QList<service::Member> members = app.servers.members(each.id);
        if (!members.isEmpty())
            memberLists.insert(each.id, members);
    }
    // From a message author the target counts as known even without a member record, so name and
    // username fall back to the given strings.
    const bool known = m_member || m_place == MessageAuthorPlace;
    m_inviteServers.clear();
    if (known && !(m_place == MemberListPlace && (isSelf() || isBot())))
        m_inviteServers = state::inviteTargetServers(m_userId, isBot(), ownId,
                                                     app.servers.servers(), memberLists);
    m_canMessage = known && !m_userId.isEmpty() && !isSelf() && !isBot();
    // Local audio is stored per server, so it needs a server id; unlike messaging, it is offered
    // for bots too.
    m_canLocalAudio = known && !m_userId.isEmpty() && !isSelf() && !m_serverId.isEmpty();
    emit changed();
    // Fires only from the member list, when the member was present at the previous refresh but is
    // not found now.
    if (hadMember && !m_member && m_place == MemberListPlace)
        emit memberLeft();
}

bool MemberMenuModel::isSelf() const
{
    return hasContext() && state().auth.user() && state().auth.user()->id == m_userId;
}

bool MemberMenuModel::isBot() const
{
    // Without a member record, the target is never treated as a bot.
    return m_member && m_member->isBot;
}

QString MemberMenuModel::name() const
{
    if (m_member)
        return state::memberDisplayName(*m_member);
    return m_fallbackName;
}

QString MemberMenuModel::username() const
{
    return m_member ? m_member->username : m_fallbackUsername;
}

QVariantList MemberMenuModel::roleRows() const
{
    QVariantList rows;
    if (!m_member)
        return rows;
    for (const service::Role& role : m_assignable) {
        // Each row also tells whether the member holds the role and whether a change to that role
        // is being saved.
        rows.append(QVariantMap{{QStringLiteral("id"), role.id},
                                {QStringLiteral("name"), role.name},
                                {QStringLiteral("color"), role.colorHex && !role.colorHex->isEmpty()
                                                              ? *role.colorHex
                                                              : kSwatchDefault},
                                {QStringLiteral("held"), m_member->roleIds.contains(role.id)},
                                {QStringLiteral("saving"), role.id == m_savingRole}});
    }
    return rows;
}

QVariantList MemberMenuModel::inviteServers() const
{
    QVariantList rows;
    for (const service::Server& server : m_inviteServers) {
        rows.append(QVariantMap{{QStringLiteral("id"), server.id},
                                {QStringLiteral("name"), server.name},
                                {QStringLiteral("members"),
                                 i18n::translate(QStringLiteral("common.membersCount"),
                                                 {{QStringLiteral("count"), server.memberCount}})},
                                {QStringLiteral("sending"), server.id == m_invitingTo}});
    }
    return rows;
}

bool MemberMenuModel::blocked() const
{
    if (!hasContext())
        return false;
    for (const service::BlockedUser& entry : state().friends.blockedUsers()) {
        if (entry.userId == m_userId)
            return true;
    }
    return false;
}

int MemberMenuModel::volume() const
{
    const auto& volumes = state::SettingsStore::shared().memberVolumesByServer();
    // Gives 100 for a server with no saved volumes or a user with no entry.
    return volumes.value(m_serverId).value(m_userId, 100);
}

bool MemberMenuModel::locallyMuted() const
{
    return state::SettingsStore::shared()
        .localMutedUsersByServer()
        .value(m_serverId)
        .contains(m_userId);
}

bool MemberMenuModel::timedOut() const
{
    if (!m_member || !m_member->timedOutUntil)
        return false;
    // An unparsable time counts as not timed out, and so does a time that has already passed.
    const QDateTime until = QDateTime::fromString(*m_member->timedOutUntil, Qt::ISODateWithMs);
    return until.isValid() && until > QDateTime::currentDateTimeUtc();
}

bool MemberMenuModel::firstSeparator() const
{
    // The first separator divides the upper group (roles, invite, message) from the lower one and
    // shows only when both have an entry; the second divides local audio from the moderation
    // entries.
    const bool upper = m_canManageRoles || canInvite() || m_canMessage;
    const bool lower = m_canLocalAudio || m_canTimeout || m_canMute || m_canBan || m_canKick;
    return upper && lower;
}

bool MemberMenuModel::secondSeparator() const
{
    return m_canLocalAudio && (m_canTimeout || m_canMute || m_canBan || m_canKick);
}

bool MemberMenuModel::hasEntries() const
{
    return m_canManageRoles || canInvite() || m_canMessage || m_canLocalAudio || m_canTimeout ||
           m_canMute || m_canBan || m_canKick;
}

void MemberMenuModel::toggleRole(const QString& roleId)
{
    if (!m_member || !m_canManageRoles || rolesBusy())
        return;
    // The member's current list with the role toggled; for example, with roles [a, b], toggling b
    // sends [a] and toggling c sends [a, b, c].
    QStringList next = m_member->roleIds;
    if (next.contains(roleId))
        next.removeAll(roleId);
    else
        next.append(roleId);
    m_savingRole = roleId;
    const quint64 generation = m_generation;
    // The coroutine takes its arguments by value and holds the model through a QPointer; after the
    // await, a destroyed model or a newer generation ends it without touching state.
    [](QPointer<MemberMenuModel> self, QString serverId, QString userId, QStringList ids,
       quint64 wanted) -> QCoro::Task<> {
        co_await self->actions().members().setRoles(serverId, userId, ids);
        if (!self || self->m_generation != wanted)
            co_return;
        self->m_savingRole.clear();
        emit self->changed();
    }(this, m_serverId, m_userId, next, generation);
    emit changed();
}

void MemberMenuModel::invite(const QString& serverId)
{
    if (inviteBusy() || m_userId.isEmpty())
        return;
    // The target server's row shows as sending until the request ends.
    m_invitingTo = serverId;
    emit changed();
    const quint64 generation = m_generation;
    [](QPointer<MemberMenuModel> self, QString target, QString userId, QString name, Place place,
       quint64 wanted) -> QCoro::Task<> {
        bool ok = false;
        // From a message author the members action is used, otherwise the conversations action;
        // both report success as a bool.
        if (place == MessageAuthorPlace)
            ok = co_await self->actions().members().invite(target, userId, name);
        else
            ok = co_await self->actions().conversations().inviteToServer(userId, name, target);
        if (!self || self->m_generation != wanted)
            co_return;
        self->m_invitingTo.clear();
        emit self->changed();
        // From the author the menu closes once the invite ran its course (already a member
        // included); from the list only on success.
        if (ok || place == MessageAuthorPlace)
            emit self->done();
    }(this, serverId, m_userId, name(), m_place, generation);
}

void MemberMenuModel::sendMessage()
{
    if (!m_canMessage || m_messageBusy)
        return;
    // From the member list, the direct message opens at once with what the menu knows about the
    // person, and the menu closes without waiting for it.
    if (m_place == MemberListPlace) {
        actions::Person person;
        person.userId = m_userId;
        person.username = username();
        person.displayName = m_member ? m_member->displayName : m_fallbackName;
        // Without a member record there is no avatar and no status, only the fallback names.
        person.avatarUrl = m_member ? m_member->avatarUrl : std::nullopt;
        person.status = m_member ? m_member->status : QString();
        actions().conversations().openDirectMessage(person);
        emit done();
        return;
    }
    // From a message author the action is awaited, and the menu closes only if it succeeds.
    m_messageBusy = true;
    emit changed();
    const quint64 generation = m_generation;
    [](QPointer<MemberMenuModel> self, QString userId, quint64 wanted) -> QCoro::Task<> {
        const bool ok = co_await self->actions().members().openDirectMessage(userId);
        if (!self || self->m_generation != wanted)
            co_return;
        self->m_messageBusy = false;
        emit self->changed();
        if (ok)
            emit self->done();
    }(this, m_userId, generation);
}

void MemberMenuModel::toggleBlock()
{
    if (!canBlock() || m_blockBusy)
        return;
    // The direction is fixed now from the current block list, so a block change that arrives
    // during the request does not reverse it.
    const bool block = !blocked();
    m_blockBusy = true;
    emit changed();
    const quint64 generation = m_generation;
    [](QPointer<MemberMenuModel> self, QString userId, QString name, bool blocking, Place place,
       quint64 wanted) -> QCoro::Task<> {
        bool ok = false;
        if (place == MessageAuthorPlace)
            ok = co_await self->actions().members().setBlocked(userId, name, blocking);
        else
            ok = co_await self->actions().conversations().setBlocked(userId, name, blocking);
        if (!self || self->m_generation != wanted)
            co_return;
        self->m_blockBusy = false;
        emit self->changed();
        if (ok)
            emit self->done();
    }(this, m_userId, name(), block, m_place, generation);
}

void MemberMenuModel::setVolume(int volume)
{
    // Volume and local mute apply at once, with no busy flag and no done.
    if (m_canLocalAudio)
        actions().members().setVolume(m_serverId, m_userId, volume);
}

void MemberMenuModel::toggleLocalMute()
{
    if (m_canLocalAudio)
        actions().members().setLocallyMuted(m_serverId, m_userId, name(), !locallyMuted());
}

void MemberMenuModel::clearTimeout()
{
    // Offered only while a timeout is still running; the last argument tells the action whether
    // the menu came from a message author.
    if (!m_canTimeout || !timedOut() || m_timeoutBusy)
        return;
    m_timeoutBusy = true;
    emit changed();
    const quint64 generation = m_generation;
    [](QPointer<MemberMenuModel> self, QString serverId, QString userId, QString name, bool record,
       quint64 wanted) -> QCoro::Task<> {
        const bool ok =
            co_await self->actions().members().clearTimeout(serverId, userId, name, record);
        if (!self || self->m_generation != wanted)
            co_return;
        self->m_timeoutBusy = false;
        emit self->changed();
        if (ok)
            emit self->done();
    }(this, m_serverId, m_userId, name(), m_place == MessageAuthorPlace, generation);
}

void MemberMenuModel::toggleServerMute()
{
    if (!m_member || !m_canMute || m_muteBusy)
        return;
    m_muteBusy = true;
    // The wanted state is the opposite of the member's current server mute; like a role change,
    // this action emits no done, so the menu stays open.
    const bool muted = !m_member->isMuted;
    emit changed();
    const quint64 generation = m_generation;
    [](QPointer<MemberMenuModel> self, QString serverId, QString userId, bool wantMuted,
       quint64 wanted) -> QCoro::Task<> {
        co_await self->actions().members().setServerMute(serverId, userId, wantMuted);
        if (!self || self->m_generation != wanted)
            co_return;
        self->m_muteBusy = false;
        emit self->changed();
    }(this, m_serverId, m_userId, muted, generation);
}

} // namespace parlino::views
