#include "views/conversations/ConversationInboxModel.h"

#include "actions/Actions.h"
#include "actions/Contacts.h"
#include "i18n/TextCompare.h"
#include "state/AppState.h"
#include "views/conversations/ContactSummary.h"
#include "views/conversations/ConversationText.h"

#include <QDateTime>
#include <algorithm>
#include <vector>

namespace parlino::views {

using service::ConversationSummary;

namespace {

qint64 sortTimeOf(const ConversationSummary& summary)
{
    const QDateTime time =
        QDateTime::fromString(summary.lastMessageAt.value_or(summary.updatedAt), Qt::ISODateWithMs);
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

void sortRows(QList<InboxRow>& rows)
{
    std::sort(rows.begin(), rows.end(), [](const InboxRow& a, const InboxRow& b) {
        if (a.sortTime != b.sortTime)
            return a.sortTime > b.sortTime;
        return a.id < b.id;
    });
}

} // namespace

ConversationInboxModel::ConversationInboxModel(QObject* parent)
    : ViewModel(parent)
{}

ConversationInboxModel::ConversationInboxModel(ViewContext& context, QObject* parent)
    : ConversationInboxModel(parent)
{
    adopt(&context);
}

void ConversationInboxModel::contextReady()
{
    state::AppState& app = state();
    connect(&app.conversations, &state::ConversationStore::summariesChanged, this,
            &ConversationInboxModel::rebuildAll);
    connect(&app.conversations, &state::ConversationStore::summaryChanged, this,
            &ConversationInboxModel::rebuildOne);
    connect(&app.auth, &state::AuthStore::userChanged, this, &ConversationInboxModel::rebuildAll);
    connect(&app.notifications, &state::NotificationStore::notificationsChanged, this,
            &ConversationInboxModel::recountUnread);
    connect(&actions().voice(), &actions::VoiceService::conversationsChanged, this,
            &ConversationInboxModel::recountVoice);
    connect(&app.workspace, &state::WorkspaceStore::selectedConversationIdChanged, this,
            &ConversationInboxModel::followSelection);
    connect(&app.workspace, &state::WorkspaceStore::selectedDirectContactChanged, this,
            &ConversationInboxModel::draftChanged);
    // The draft's shared servers follow the member lists and the friend entries.
    connect(&app.servers, &state::ServerStore::membersChanged, this,
            &ConversationInboxModel::draftChanged);
    connect(&app.friends, &state::FriendsStore::friendsChanged, this,
            &ConversationInboxModel::draftChanged);
    recountUnread();
    rebuildAll();
    followSelection();
}

InboxRow ConversationInboxModel::rowFor(const ConversationSummary& summary) const
{
    const auto& user = state().auth.user();
    const QString me = user ? user->id : QString();
    InboxRow row;
    row.id = summary.id;
    row.title = inboxTitle(summary, me);
    row.avatarText = conversationAvatarText(summary, row.title);
    row.timeText = conversationTime(summary);
    row.group = isGroup(summary);
    row.voiceCount = int(actions().voice().conversation(summary.id).size());
    row.unread = m_unread.value(summary.id);
    row.lastLine = lastMessageLine(summary);
    const QString content = summary.lastMessage ? summary.lastMessage->content : QString();
    row.haystack = i18n::toLocaleLower(row.title + u' ' + content);
    row.sortTime = sortTimeOf(summary);
    return row;
}

void ConversationInboxModel::rebuildAll()
{
    if (!hasContext())
        return;
    const auto& summaries = state().conversations.summaries();
    QList<InboxRow> rows;
    rows.reserve(summaries.size());
    for (const ConversationSummary& summary : summaries)
        rows.append(rowFor(summary));
    sortRows(rows);
    m_all = std::move(rows);
    publish(false);
    emit countsChanged();
}

void ConversationInboxModel::rebuildOne(const QString& conversationId)
{
    const auto summary = state().conversations.summary(conversationId);
    if (!summary)
        return;
    const InboxRow row = rowFor(*summary);
    const auto it = std::find_if(m_all.begin(), m_all.end(),
                                 [&](const InboxRow& r) { return r.id == conversationId; });
    if (it != m_all.end())
        *it = row;
    else
        m_all.append(row);
    sortRows(m_all);
    publish(false);
    emit countsChanged();
}

void ConversationInboxModel::recountVoice()
{
    if (!hasContext())
        return;
    bool changed = false;
    for (InboxRow& row : m_all) {
        const int count = int(actions().voice().conversation(row.id).size());
        changed |= count != row.voiceCount;
        row.voiceCount = count;
    }
    if (!changed)
        return;
    publish(false);
    emit countsChanged();
}

void ConversationInboxModel::recountUnread()
{
    QHash<QString, int> counts;
    for (const state::ClientNotification& notification : state().notifications.notifications()) {
        if (!notification.isRead && notification.conversationId)
            ++counts[*notification.conversationId];
    }
    if (counts == m_unread)
        return;
    m_unread = std::move(counts);
    for (InboxRow& row : m_all)
        row.unread = m_unread.value(row.id);
    publish(false);
}

int ConversationInboxModel::voiceActiveCount() const
{
    return int(std::count_if(m_all.begin(), m_all.end(),
                             [](const InboxRow& row) { return row.voiceCount > 0; }));
}

bool ConversationInboxModel::keeps(const InboxRow& row, const QString& needle) const
{
    if (m_filter == Direct && row.group)
        return false;
    if (m_filter == Group && !row.group)
        return false;
    return needle.isEmpty() || row.haystack.contains(needle);
}

void ConversationInboxModel::publish(bool wholesale)
{
    const QString needle = i18n::toLocaleLower(m_searchText.trimmed());
    if (needle.isEmpty() && m_filter == All) {
        m_list.setRows(m_all, wholesale);
        return;
    }
    // Rows are copied only when some are left out; a search every row matches shares the list.
    std::vector<bool> kept(size_t(m_all.size()));
    qsizetype count = 0;
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        kept[size_t(i)] = keeps(m_all.at(i), needle);
        count += kept[size_t(i)];
    }
    if (count == m_all.size()) {
        m_list.setRows(m_all, wholesale);
        return;
    }
    QList<InboxRow> shown;
    shown.reserve(count);
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        if (kept[size_t(i)])
            shown.append(m_all.at(i));
    }
    m_list.setRows(shown, wholesale);
}

void ConversationInboxModel::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit searchTextChanged();
    publish(true);
}

void ConversationInboxModel::setFilter(Filter filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    emit filterChanged();
    publish(true);
}

void ConversationInboxModel::followSelection()
{
    const QString id = state().workspace.selectedConversationId().value_or(QString());
    m_list.setSelectedId(id);
    if (id != m_selectedId) {
        m_selectedId = id;
        emit selectionChanged();
    }
    emit draftChanged();
}

void ConversationInboxModel::select(const QString& conversationId)
{
    if (hasContext() && !conversationId.isEmpty())
        state().workspace.setSelectedConversationId(conversationId);
}

bool ConversationInboxModel::draftVisible() const
{
    return hasContext() && state().workspace.selectedDirectContact().has_value() &&
           !state().workspace.selectedConversationId();
}

namespace {
std::optional<state::ContactRecord> shownDraft(const state::AppState& state)
{
    if (!state.workspace.selectedDirectContact() || state.workspace.selectedConversationId())
        return std::nullopt;
    return actions::selectedContact(state);
}
} // namespace

QString ConversationInboxModel::draftName() const
{
    const auto draft = hasContext() ? shownDraft(state()) : std::nullopt;
    return draft ? draft->displayName : QString();
}

QString ConversationInboxModel::draftInitial() const
{
    return initialOf(draftName());
}

QString ConversationInboxModel::draftAvatarUrl() const
{
    const auto draft = hasContext() ? shownDraft(state()) : std::nullopt;
    return draft ? draft->avatarUrl.value_or(QString()) : QString();
}

QString ConversationInboxModel::draftServers() const
{
    const auto draft = hasContext() ? shownDraft(state()) : std::nullopt;
    return draft ? draft->sharedServerLabel : QString();
}

} // namespace parlino::views
