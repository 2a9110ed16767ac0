#include "views/search/SearchPanelModel.h"

#include "actions/Actions.h"
#include "i18n/Dictionary.h"
#include "i18n/TextCompare.h"
#include "service/ErrorMessage.h"
#include "state/AppState.h"
#include "views/mentions/ActiveMentionDirectory.h"
#include "views/search/SearchText.h"

#include <QPointer>
#include <QSet>
#include <algorithm>

namespace parlino::views {

SearchPanelModel::SearchPanelModel(QObject* parent)
    : ViewModel(parent)
{}

SearchPanelModel::SearchPanelModel(ViewContext& context, QObject* parent)
    : SearchPanelModel(parent)
{
    m_complete = true;
    adopt(&context);
}

void SearchPanelModel::contextReady()
{
    connect(&state().servers, &state::ServerStore::membersChanged, this,
            [this](const QString& serverId) {
                if (serverId == m_serverId)
                    rebuildAuthors();
            });
    ActiveMentionDirectory& names = ActiveMentionDirectory::of(*context());
    connect(&names, &ActiveMentionDirectory::updated, this, &SearchPanelModel::rebuildRows);
    connect(&names, &ActiveMentionDirectory::serverSwitched, this, &SearchPanelModel::rebuildRows);
    rebuildAuthors();
    refresh();
}

void SearchPanelModel::componentComplete()
{
    m_complete = true;
    refresh();
}

void SearchPanelModel::retranslate()
{
    if (!hasContext())
        return;
    rebuildRows();
    rebuildAuthors();
    // "All users" and the collation follow the language even when the members stay.
    emit authorsChanged();
}

void SearchPanelModel::setChannelId(const QString& channelId)
{
    if (m_channelId == channelId)
        return;
    m_channelId = channelId;
    emit inputChanged();
    refresh();
}

void SearchPanelModel::setServerId(const QString& serverId)
{
    if (m_serverId == serverId)
        return;
    m_serverId = serverId;
    emit inputChanged();
    if (hasContext())
        rebuildAuthors();
}

void SearchPanelModel::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit inputChanged();
    refresh();
}

void SearchPanelModel::setAuthorId(const QString& authorId)
{
    if (m_authorId == authorId)
        return;
    m_authorId = authorId;
    emit inputChanged();
    emit authorsChanged();
    refresh();
}

bool SearchPanelModel::queryTooShort() const
{
    return m_query.trimmed().size() < kMinimumQueryLength;
}

SearchPanelModel::Criteria SearchPanelModel::criteria() const
{
    return {m_channelId, m_query.trimmed(), m_authorId};
}

void SearchPanelModel::refresh()
{
    if (!m_complete || !hasContext())
        return;
    const Criteria wanted = criteria();
    if (m_searched == wanted)
        return;
    if (wanted.channelId.isEmpty() || wanted.query.size() < kMinimumQueryLength) {
        clear();
        return;
    }
    m_searched = wanted;
    ++m_generation;
    m_hits.clear();
    m_cursor.reset();
    m_error.clear();
    m_loading = true;
    m_loadingMore = false;
    rebuildRows();
    emit stateChanged();
    request(wanted, std::nullopt);
}

void SearchPanelModel::clear()
{
    // Whatever is still on its way belongs to a search nobody wants any more.
    ++m_generation;
    m_searched.reset();
    m_hits.clear();
    m_cursor.reset();
    m_error.clear();
    m_loading = false;
    m_loadingMore = false;
    rebuildRows();
    emit stateChanged();
}

void SearchPanelModel::loadMore()
{
    if (!m_searched || !m_cursor || m_loading || m_loadingMore)
        return;
    m_loadingMore = true;
    emit stateChanged();
    request(*m_searched, m_cursor);
}

void SearchPanelModel::request(const Criteria& criteria, std::optional<QString> before)
{
    std::optional<QString> author;
    if (!criteria.authorId.isEmpty())
        author = criteria.authorId;
    const bool more = before.has_value();
    [](QPointer<SearchPanelModel> self, actions::SearchActions& search, quint64 generation,
       bool nextPage, Criteria asked, std::optional<QString> by,
       std::optional<QString> after) -> QCoro::Task<> {
        const auto page =
            co_await search.search(asked.channelId, asked.query, std::move(by), std::move(after));
        if (self)
            self->take(generation, nextPage, page);
    }(this, actions().search(), m_generation, more, criteria, std::move(author), std::move(before));
}

void SearchPanelModel::take(quint64 generation, bool more,
                            const service::Result<service::MessageSearchPage>& page)
{
    if (generation != m_generation)
        return;
    if (!page.ok()) {
        m_error =
            service::errorMessage(page.error(), more ? QStringLiteral("chat.searchLoadMoreFailed")
                                                     : QStringLiteral("chat.searchLoadFailed"));
        m_hits.clear();
        m_cursor.reset();
    } else {
        QSet<QString> listed;
        for (const service::MessageSearchHit& hit : std::as_const(m_hits))
            listed.insert(hit.message.id);
        for (const service::MessageSearchHit& hit : page.value().messages) {
            if (listed.contains(hit.message.id))
                continue;
            listed.insert(hit.message.id);
            m_hits.append(hit);
        }
        m_cursor = page.value().beforeMessageId;
    }
    m_loading = false;
    m_loadingMore = false;
    rebuildRows();
    emit stateChanged();
}

void SearchPanelModel::activate(const QString& messageId)
{
    if (hasContext())
        actions().search().jumpTo(m_serverId, m_channelId, messageId);
}

void SearchPanelModel::rebuildRows()
{
    if (!hasContext())
        return;
    const auto shared = ActiveMentionDirectory::of(*context()).directory();
    const MentionDirectory& names = shared ? *shared : emptyMentionDirectory();
    QList<MessageHitsModel::Row> rows;
    rows.reserve(m_hits.size());
    for (const service::MessageSearchHit& hit : std::as_const(m_hits))
        rows.append({hit.message.id, hit.message.authorDisplayName,
                     entryTime(hit.message.createdAt), searchExcerpt(hit, names)});
    m_results.setRows(rows);
}

void SearchPanelModel::rebuildAuthors()
{
    QList<service::Member> members =
        m_serverId.isEmpty() ? QList<service::Member>() : state().servers.members(m_serverId);
    const auto language = i18n::currentLocale();
    std::stable_sort(members.begin(), members.end(),
                     [language](const service::Member& a, const service::Member& b) {
                         return i18n::compareText(a.displayName, b.displayName, language) < 0;
                     });
    QVariantList authors;
    authors.reserve(members.size());
    for (const service::Member& member : std::as_const(members)) {
        const QString nickname = member.nickname.value_or(QString()).trimmed();
        authors.append(QVariantMap{
            {QStringLiteral("userId"), member.userId},
            {QStringLiteral("label"), nickname.isEmpty() ? member.displayName : nickname}});
    }
    if (authors == m_authors)
        return;
    m_authors = authors;
    emit authorsChanged();
}

QString SearchPanelModel::authorLabel() const
{
    if (m_authorId.isEmpty())
        return i18n::translate(QStringLiteral("chat.search.allUsers"));
    for (const QVariant& author : m_authors) {
        const QVariantMap entry = author.toMap();
        if (entry.value(QStringLiteral("userId")).toString() == m_authorId)
            return entry.value(QStringLiteral("label")).toString();
    }
    return m_authorId;
}

} // namespace parlino::views
