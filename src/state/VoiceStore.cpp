/*
 * Tracks who is in voice rooms. VoiceMemberList is a list model of one roster, and VoiceStore
 * keeps one list for the joined room's participants plus rosters per channel and per conversation,
 * created on first use. Participant calls update m_participants and mirror into the roster of the
 * active scope, which names a channel or a conversation, never both. Each roster's changed signal
 * is relayed with its id as channelRostersChanged or conversationRostersChanged. Most local
 * setters emit only on a real change; resetConnection clears the session, and resetAll also
 * empties every roster.
 */
#include "state/VoiceStore.h"

namespace parlino::state {

namespace {

// Copies only the fields the patch carries and reports whether the member now differs, so a patch
// repeating current values emits nothing.
bool applyPatch(VoiceMember& member, const VoiceMemberPatch& patch)
{
    const VoiceMember before = member;
    if (patch.displayName)
        member.displayName = *patch.displayName;
    if (patch.avatarUrl)
        member.avatarUrl = *patch.avatarUrl;
    if (patch.isMuted)
        member.isMuted = *patch.isMuted;
    if (patch.isSpeaking)
        member.isSpeaking = *patch.isSpeaking;
    return member != before;
}

} // namespace

int VoiceMemberList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_members.size());
}

QVariant VoiceMemberList::data(const QModelIndex& index, int role) const
{
    // A row past the end gives an empty variant rather than reading out of range.
    if (!index.isValid() || index.row() >= m_members.size())
        return {};
    const VoiceMember& m = m_members.at(index.row());
    switch (role) {
    case UserIdRole:
        return m.userId;
    case Qt::DisplayRole:
    case DisplayNameRole:
        return m.displayName;
    case AvatarUrlRole:
        // A missing avatar yields an invalid QVariant, which QML reads as undefined.
        return m.avatarUrl ? QVariant(*m.avatarUrl) : QVariant();
    case MutedRole:
        return m.isMuted;
    case SpeakingRole:
        return m.isSpeaking;
    default:
        return {};
    }
}

QHash<int, QByteArray> VoiceMemberList::roleNames() const
{
    return {{UserIdRole, "userId"},
            {DisplayNameRole, "displayName"},
            {AvatarUrlRole, "avatarUrl"},
            {MutedRole, "isMuted"},
            {SpeakingRole, "isSpeaking"}};
}

qsizetype VoiceMemberList::indexOf(const QString& userId) const
{
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (m_members.at(i).userId == userId)
            return i;
    }
    return -1;
}

const VoiceMember* VoiceMemberList::find(const QString& userId) const
{
    const qsizetype i = indexOf(userId);
    // The pointer stays valid only until the list changes.
    return i < 0 ? nullptr : &m_members.at(i);
}

bool VoiceMemberList::replace(const QList<VoiceMember>& members)
{
    // An identical list returns false with no signals.
    if (members == m_members)
        return false;
    const bool sameShape =
        members.size() == m_members.size() &&
        std::equal(members.begin(), members.end(), m_members.begin(),
                   [](const VoiceMember& a, const VoiceMember& b) { return a.userId == b.userId; });
    // Same user ids in the same order update only the rows that differ: [a, b] to [a, b'] emits
    // dataChanged for row 1 alone. Any other difference, such as [a, b] to [b, a], resets the
    // model.
    if (sameShape) {
        for (qsizetype i = 0; i < members.size(); ++i) {
            if (members.at(i) == m_members.at(i))
                continue;
            m_members[i] = members.at(i);
            emit dataChanged(index(int(i)), index(int(i)));
        }
    } else {
        beginResetModel();
        m_members = members;
        endResetModel();
        // Sent on every reset, even when the size stays the same.
        emit countChanged();
    }
    emit changed();
    return true;
}

bool VoiceMemberList::upsert(const VoiceMember& member)
{
    // Replacing means the entry moves to the end, as a new arrival would.
    const qsizetype at = indexOf(member.userId);
    // An entry already last is edited in place with no move; if it is unchanged, nothing is
    // emitted.
    if (at >= 0 && at == m_members.size() - 1) {
        if (m_members.at(at) == member)
            return false;
        m_members[at] = member;
        emit dataChanged(index(int(at)), index(int(at)));
        emit changed();
        return true;
    }
    if (at >= 0) {
        beginRemoveRows({}, int(at), int(at));
        m_members.removeAt(at);
        endRemoveRows();
    }
    beginInsertRows({}, int(m_members.size()), int(m_members.size()));
    m_members.append(member);
    endInsertRows();
    // A moved entry leaves the count as it was, so only a new user announces a count change.
    if (at < 0)
        emit countChanged();
    emit changed();
    return true;
}

bool VoiceMemberList::remove(const QString& userId)
{
    const qsizetype at = indexOf(userId);
    if (at < 0)
        return false;
    beginRemoveRows({}, int(at), int(at));
    m_members.removeAt(at);
    endRemoveRows();
    emit countChanged();
    emit changed();
    return true;
}

bool VoiceMemberList::patch(const QString& userId, const VoiceMemberPatch& patch)
{
    const qsizetype at = indexOf(userId);
    // An unknown user or a patch that alters nothing returns false without signals.
    if (at < 0 || !applyPatch(m_members[at], patch))
        return false;
    emit dataChanged(index(int(at)), index(int(at)));
    emit changed();
    return true;
}

VoiceStore::VoiceStore(QObject* parent)
    : QObject(parent)
    , m_participants(this)
{}

VoiceStore::~VoiceStore() = default;

// Returns the roster stored under id, creating it with the store as its Qt parent on first use.
VoiceMemberList& VoiceStore::rosterIn(QHash<QString, VoiceMemberList*>& rosters, const QString& id,
                                      bool channel)
{
    auto it = rosters.find(id);
    if (it != rosters.end())
        return **it;
    auto* list = new VoiceMemberList(this);
    // The id and the kind are captured by value, so the relay needs no lookup when it fires.
    connect(list, &VoiceMemberList::changed, this, [this, id, channel] {
        if (channel)
            emit channelRostersChanged(id);
        else
            emit conversationRostersChanged(id);
    });
    rosters.insert(id, list);
    return *list;
}

VoiceMemberList& VoiceStore::channelRoster(const QString& channelId)
{
    return rosterIn(m_channelRosters, channelId, true);
}

VoiceMemberList& VoiceStore::conversationRoster(const QString& conversationId)
{
    return rosterIn(m_conversationRosters, conversationId, false);
}

QList<VoiceMember> VoiceStore::channelParticipants(const QString& channelId) const
{
    const auto* list = m_channelRosters.value(channelId);
    // A roster not yet created reads as empty; these const getters create none.
    return list ? list->members() : QList<VoiceMember>{};
}

QList<VoiceMember> VoiceStore::conversationParticipants(const QString& conversationId) const
{
    const auto* list = m_conversationRosters.value(conversationId);
    return list ? list->members() : QList<VoiceMember>{};
}

QObject* VoiceStore::channelRosterModel(const QString& channelId)
{
    // The model getters create the roster on demand, so a view can bind before any participant
    // arrives.
    return &channelRoster(channelId);
}

QObject* VoiceStore::conversationRosterModel(const QString& conversationId)
{
    return &conversationRoster(conversationId);
}

QString VoiceStore::activeScopeName() const
{
    if (!m_scope)
        return {};
    return *m_scope == VoiceScope::Channel ? QStringLiteral("channel")
                                           : QStringLiteral("conversation");
}

// The roster of the active room, or null when there is no scope or the scope lacks its id; with
// create false, a roster not yet made also gives null.
VoiceMemberList* VoiceStore::joinedRoster(bool create)
{
    if (m_scope == VoiceScope::Channel && m_channelId) {
        if (!create && !m_channelRosters.contains(*m_channelId))
            return nullptr;
        return &channelRoster(*m_channelId);
    }
    if (m_scope == VoiceScope::Conversation && m_conversationId) {
        if (!create && !m_conversationRosters.contains(*m_conversationId))
            return nullptr;
        return &conversationRoster(*m_conversationId);
    }
    return nullptr;
}

void VoiceStore::setActiveChannel(const std::optional<QString>& channelId)
{
    const auto scope = channelId ? std::optional(VoiceScope::Channel) : std::nullopt;
    // Returns early only when nothing would change, leftover conversation id included; a null id
    // clears the scope as well.
    if (m_scope == scope && m_channelId == channelId && !m_conversationId)
        return;
    m_scope = scope;
    m_channelId = channelId;
    m_conversationId.reset();
    emit activeRoomChanged();
}

void VoiceStore::setActiveConversation(const std::optional<QString>& conversationId)
{
    const auto scope = conversationId ? std::optional(VoiceScope::Conversation) : std::nullopt;
    if (m_scope == scope && m_conversationId == conversationId && !m_channelId)
        return;
    m_scope = scope;
    m_conversationId = conversationId;
    m_channelId.reset();
    emit activeRoomChanged();
}

void VoiceStore::setParticipants(const QList<VoiceMember>& participants)
{
    m_participants.replace(participants);
    // The joined room's roster is created if needed and receives the same list.
    if (auto* roster = joinedRoster(true))
        roster->replace(participants);
}

void VoiceStore::addParticipant(const VoiceMember& participant)
{
    m_participants.upsert(participant);
    if (auto* roster = joinedRoster(true))
        roster->upsert(participant);
}

void VoiceStore::updateParticipant(const QString& userId, const VoiceMemberPatch& patch)
{
    m_participants.patch(userId, patch);
    VoiceMemberList* roster = joinedRoster(false);
    // When a scope is set but its roster does not exist yet, the roster is filled from the whole
    // participant list, which already holds the patched values, so the patch itself is not applied
    // again.
    if (!roster && m_scope) {
        roster = joinedRoster(true);
        roster->replace(m_participants.members());
        return;
    }
    if (roster)
        roster->patch(userId, patch);
}

void VoiceStore::removeParticipant(const QString& userId)
{
    m_participants.remove(userId);
    // Removal creates no roster, as a missing roster has nothing to remove.
    if (auto* roster = joinedRoster(false))
        roster->remove(userId);
    // A leaving user's screen share goes too, along with the active share when it was theirs.
    if (m_screenShares.contains(userId) || m_activeScreenShare == userId) {
        m_screenShares.removeAll(userId);
        if (m_activeScreenShare == userId)
            m_activeScreenShare.reset();
        emit screenSharesChanged();
    }
}

void VoiceStore::upsertChannelParticipant(const QString& channelId, const VoiceMember& participant)
{
    // Only the named roster changes; m_participants is left as it is.
    channelRoster(channelId).upsert(participant);
}

void VoiceStore::removeChannelParticipant(const QString& channelId, const QString& userId)
{
    // No roster is created just to remove from it.
    if (auto* list = m_channelRosters.value(channelId))
        list->remove(userId);
}

void VoiceStore::upsertConversationParticipant(const QString& conversationId,
                                               const VoiceMember& participant)
{
    conversationRoster(conversationId).upsert(participant);
}

void VoiceStore::removeConversationParticipant(const QString& conversationId, const QString& userId)
{
    if (auto* list = m_conversationRosters.value(conversationId))
        list->remove(userId);
}

void VoiceStore::setChannelParticipantsSnapshot(const QStringList& channelIds,
                                                const QHash<QString, QList<VoiceMember>>& rosters)
{
    // Only listed ids are replaced. A listed id absent from rosters gets an empty list and so is
    // cleared, while rosters not listed keep their entries.
    for (const QString& id : channelIds)
        channelRoster(id).replace(rosters.value(id));
}

void VoiceStore::setConversationParticipantsSnapshot(
    const QStringList& conversationIds, const QHash<QString, QList<VoiceMember>>& rosters)
{
    for (const QString& id : conversationIds)
        conversationRoster(id).replace(rosters.value(id));
}

void VoiceStore::updateUserProfile(const QString& userId, const VoiceMemberPatch& patch)
{
    // Only the profile fields travel; the room flags stay the room's.
    const VoiceMemberPatch profile{.displayName = patch.displayName, .avatarUrl = patch.avatarUrl};
    m_participants.patch(userId, profile);
    // Every existing roster is patched; none is created.
    for (auto* list : std::as_const(m_channelRosters))
        list->patch(userId, profile);
    for (auto* list : std::as_const(m_conversationRosters))
        list->patch(userId, profile);
}

void VoiceStore::setMuted(bool muted)
{
    if (m_muted == muted)
        return;
    m_muted = muted;
    emit isMutedChanged();
}

void VoiceStore::setDeafened(bool deafened)
{
    if (m_deafened == deafened)
        return;
    m_deafened = deafened;
    emit isDeafenedChanged();
}

void VoiceStore::setConnecting(bool connecting)
{
    if (m_connecting == connecting)
        return;
    m_connecting = connecting;
    emit connectingChanged();
}

void VoiceStore::setConnectionQuality(const QString& quality)
{
    if (m_quality == quality)
        return;
    m_quality = quality;
    emit connectionQualityChanged();
}

void VoiceStore::setSessionPublishCapabilities(bool canPublishMicrophone, bool canShareScreen)
{
    if (m_canPublishMicrophone == canPublishMicrophone && m_canShareScreen == canShareScreen)
        return;
    m_canPublishMicrophone = canPublishMicrophone;
    m_canShareScreen = canShareScreen;
    emit capabilitiesChanged();
}

void VoiceStore::setScreenShares(const QStringList& userIds)
{
    m_screenShares = userIds;
    // The active share is dropped when its user is no longer sharing; the signal is sent even if
    // the list is unchanged.
    if (m_activeScreenShare && !userIds.contains(*m_activeScreenShare))
        m_activeScreenShare.reset();
    emit screenSharesChanged();
}

void VoiceStore::setActiveScreenShare(const std::optional<QString>& userId)
{
    if (m_activeScreenShare == userId)
        return;
    m_activeScreenShare = userId;
    emit screenSharesChanged();
}

void VoiceStore::setScreenShareStarting(bool starting)
{
    if (m_screenShareStarting == starting)
        return;
    m_screenShareStarting = starting;
    emit screenSharesChanged();
}

void VoiceStore::resetConnection()
{
    // Clears the scope and both room ids before the participant list is emptied, so the roster of
    // the room just left keeps its entries.
    setActiveChannel(std::nullopt);
    m_participants.replace({});
    setMuted(false);
    setDeafened(false);
    setConnecting(false);
    // The quality text returns to "unknown".
    setConnectionQuality(QStringLiteral("unknown"));
    setSessionPublishCapabilities(false, false);
    // One combined signal covers all three screen-share fields.
    if (!m_screenShares.isEmpty() || m_activeScreenShare || m_screenShareStarting) {
        m_screenShares.clear();
        m_activeScreenShare.reset();
        m_screenShareStarting = false;
        emit screenSharesChanged();
    }
}

void VoiceStore::resetAll()
{
    resetConnection();
    // Rosters are emptied, not deleted, so views bound to their models stay valid.
    for (auto* list : std::as_const(m_channelRosters))
        list->replace({});
    for (auto* list : std::as_const(m_conversationRosters))
        list->replace({});
}

} // namespace parlino::state
