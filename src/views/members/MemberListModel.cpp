/*
 * Feeds the member list of the active server. It gives a MemberRowsModel lambdas that read the
 * directory, single members, shown status and local mutes from the stores. It then follows store
 * signals to rebuild all rows, update one member or append a page. A render budget caps how many
 * loaded members are drawn; endButton says whether the next step is rendering more, fetching a
 * page or waiting, and advance() takes that step.
 */
#include "views/members/MemberListModel.h"

#include "actions/Actions.h"
#include "state/AppState.h"
#include "state/settings/Presence.h"
#include "state/settings/PresenceStore.h"
#include "state/settings/SettingsStore.h"

namespace parlino::views {

MemberListModel::MemberListModel(QObject* parent)
    : ViewModel(parent)
{
    // The end button depends on the row shape, so it is recomputed on each shape change but
    // announced only when its text changes.
    connect(&m_rows, &MemberRowsModel::shapeChanged, this, [this] {
        emit shapeChanged();
        const QString button = endButton();
        if (button != m_endButton) {
            m_endButton = button;
            emit endButtonChanged();
        }
    });
}

MemberListModel::MemberListModel(ViewContext& context, QObject* parent)
    : MemberListModel(parent)
{
    adopt(&context);
}

void MemberListModel::contextReady()
{
    state::ServerStore& servers = state().servers;
    MemberRowsModel::Source source;
    // The lambdas read m_serverId when they run, so they follow a server switch without a new
    // source.
    source.directory = [this]() -> const QList<service::Member>& {
        return state().servers.directoryEntries(m_serverId);
    };
    source.find = [this](const QString& userId) {
        return state().servers.directoryMember(m_serverId, userId);
    };
    source.shownStatus = [this](const service::Member& member) { return shownStatus(member); };
    source.locallyMuted = [this](const QString& userId) {
        return state::SettingsStore::shared().isMemberLocallyMuted(m_serverId, userId);
    };
    m_rows.setSource(std::move(source));

    connect(&servers, &state::ServerStore::activeServerIdChanged, this,
            &MemberListModel::followServer);
    connect(&servers, &state::ServerStore::memberDirectoryChanged, this,
            &MemberListModel::directoryChanged);
    connect(&servers, &state::ServerStore::rolesChanged, this, [this](const QString& serverId) {
        if (serverId == m_serverId)
            rebuild();
    });
    connect(&servers, &state::ServerStore::memberDirectoryAppended, this,
            [this](const QString& serverId, qsizetype firstRow) {
                if (serverId != m_serverId)
                    return;
                const int before = memberCount();
                // Recording the revision here lets directoryChanged skip a full rebuild for a page
                // these rows already took in.
                m_seenRevision = state().servers.memberDirectoryRevision(serverId);
                m_rows.appendFrom(firstRow);
                followCount(before);
            });
    connect(&servers, &state::ServerStore::memberChanged, this,
            [this](const QString& serverId, const QString& userId) {
                if (serverId != m_serverId)
                    return;
                m_seenRevision = state().servers.memberDirectoryRevision(serverId);
                m_rows.updateMember(userId);
            });
    connect(&servers, &state::ServerStore::memberDirectoryStateChanged, this,
            [this](const QString& serverId) {
                if (serverId == m_serverId)
                    readPaging();
            });
    connect(&state().auth, &state::AuthStore::userChanged, this,
            &MemberListModel::ownPresenceChanged);
    connect(&state().realtime, &state::RealtimeStore::statusChanged, this,
            &MemberListModel::ownPresenceChanged);
    connect(&state::PresenceStore::shared(), &state::PresenceStore::preferenceChanged, this,
            &MemberListModel::ownPresenceChanged);
    // A local mute change only touches status lines, not the order or the set of rows.
    connect(&state::SettingsStore::shared(), &state::SettingsStore::localMutedUsersByServerChanged,
            &m_rows, &MemberRowsModel::refreshStatusLines);
    // The own id is read before the first followServer(), so the user's own row already shows the
    // effective presence.
    m_ownId = state().auth.storedUserId().value_or(QString());
    followServer();
}

void MemberListModel::retranslate()
{
    rebuild();
}

QString MemberListModel::shownStatus(const service::Member& member) const
{
    // The user's own dot shows what the others see of them.
    if (!m_ownId.isEmpty() && member.userId == m_ownId)
        return state::effectivePresence(state::PresenceStore::shared().preference(),
                                        state().realtime.status());
    return state::normalizePresence(member.status);
}

void MemberListModel::ownPresenceChanged()
{
    const QString previous = m_ownId;
    m_ownId = state().auth.storedUserId().value_or(QString());
    // A different own id changes which row uses the effective presence, so every row is rebuilt;
    // otherwise only the own row is updated.
    if (previous != m_ownId) {
        rebuild();
        return;
    }
    if (!m_ownId.isEmpty())
        m_rows.updateMember(m_ownId);
}

void MemberListModel::followServer()
{
    const QString serverId = state().servers.activeServerId().value_or(QString());
    // The same server with rows already shown needs nothing. The same server with no rows, for
    // example the first call with both ids empty, still rebuilds.
    if (serverId == m_serverId && m_rows.memberCount() > 0)
        return;
    const bool moved = serverId != m_serverId;
    m_serverId = serverId;
    if (moved)
        emit serverChanged();
    // A new server starts with the first batch.
    m_rows.setBudget(0);
    // With the budget at zero, followCount() sets it to the first batch.
    rebuild();
    readPaging();
}

void MemberListModel::rebuild()
{
    if (!hasContext())
        return;
    const int before = memberCount();
    // The revision is stored so a later directoryChanged at the same revision is skipped.
    m_seenRevision = state().servers.memberDirectoryRevision(m_serverId);
    m_rows.rebuild(state().servers.roles(m_serverId), i18n::currentLocale());
    followCount(before);
}

void MemberListModel::directoryChanged(const QString& serverId)
{
    if (serverId != m_serverId)
        return;
    // Signals already followed one member or page at a time leave nothing to redo.
    if (state().servers.memberDirectoryRevision(serverId) == m_seenRevision)
        return;
    rebuild();
}

void MemberListModel::followCount(int previousCount)
{
    const int count = memberCount();
    // After an empty list or a zero budget, the budget becomes min(count, kFirstMemberBatch).
    // Otherwise it only shrinks to fit, for example from a budget of 120 to a count of 90. Growth
    // never raises it; renderMore() does that.
    if (previousCount == 0 || m_rows.budget() == 0)
        m_rows.setBudget(std::min(count, kFirstMemberBatch));
    else if (count < m_rows.budget())
        m_rows.setBudget(count);
    // The shape signal is always emitted, and it drives the end-button recheck in the constructor.
    emit m_rows.shapeChanged();
}

void MemberListModel::readPaging()
{
    const auto directory = state().servers.memberDirectoryState(m_serverId);
    // Without directory state the list counts as fully loaded and not loading.
    const bool hasMore = directory && directory->nextCursor.has_value();
    const bool loading = directory && directory->loading;
    const bool moved = hasMore != m_hasMore || loading != m_loading;
    m_hasMore = hasMore;
    m_loading = loading;
    m_rows.setShowCounts(allLoaded());
    if (moved)
        emit pagingChanged();
    emit m_rows.shapeChanged();
}

QString MemberListModel::endButton() const
{
    // Loading comes first. Loaded members are drawn before another page is fetched, and an empty
    // text means there is nothing left to do.
    if (m_loading)
        return QStringLiteral("loading");
    if (renderedCount() < memberCount())
        return QStringLiteral("render");
    if (m_hasMore)
        return QStringLiteral("fetch");
    return QString();
}

void MemberListModel::renderMore()
{
    // For example, the budget grows by kNextMemberBatch, but never past the loaded member count.
    m_rows.setBudget(std::min(m_rows.budget() + kNextMemberBatch, memberCount()));
}

void MemberListModel::loadMore()
{
    // The guard keeps to one page request at a time and only asks while a next cursor exists.
    if (!hasContext() || m_serverId.isEmpty() || !m_hasMore || m_loading)
        return;
    actions().memberList().loadMoreMembers(m_serverId);
}

void MemberListModel::advance()
{
    // While a page is loading, nothing is done; the next call after the directory state updates
    // moves on.
    if (m_loading)
        return;
    if (renderedCount() < memberCount())
        renderMore();
    else if (m_hasMore)
        loadMore();
}

} // namespace parlino::views
