#pragma once

// The search panel of a text channel: the results for the header's search text and the author
// filter, page by page, and the jump to a result. A search starts on every change of the
// trimmed text (3 characters or more), of the filter or of the channel; answers of searches
// started before the latest one are dropped.

#include "service/Result.h"
#include "service/records/MessageRecords.h"
#include "views/common/ViewModel.h"
#include "views/search/MessageHitsModel.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::views {

class SearchPanelModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY inputChanged)
    Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY inputChanged)
    // As typed in the header; trimmed before it is judged or sent.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY inputChanged)
    // A member's user id; empty for all users.
    Q_PROPERTY(QString authorId READ authorId WRITE setAuthorId NOTIFY inputChanged)
    Q_PROPERTY(parlino::views::MessageHitsModel* results READ results CONSTANT)
    Q_PROPERTY(bool queryTooShort READ queryTooShort NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    // The server's members as {userId, label}, ordered by display name.
    Q_PROPERTY(QVariantList authors READ authors NOTIFY authorsChanged)
    Q_PROPERTY(QString authorLabel READ authorLabel NOTIFY authorsChanged)

public:
    static constexpr qsizetype kMinimumQueryLength = 3;

    explicit SearchPanelModel(QObject* parent = nullptr);
    SearchPanelModel(ViewContext& context, QObject* parent = nullptr);

    QString channelId() const { return m_channelId; }
    void setChannelId(const QString& channelId);
    QString serverId() const { return m_serverId; }
    void setServerId(const QString& serverId);
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QString authorId() const { return m_authorId; }
    void setAuthorId(const QString& authorId);

    MessageHitsModel* results() { return &m_results; }
    bool queryTooShort() const;
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_cursor.has_value(); }
    QString errorText() const { return m_error; }
    QVariantList authors() const { return m_authors; }
    QString authorLabel() const;

    // The next page, after the last listed result; nothing while a page is loading.
    Q_INVOKABLE void loadMore();
    // Queues the timeline's jump to the result.
    Q_INVOKABLE void activate(const QString& messageId);

    void componentComplete() override;

signals:
    void inputChanged();
    void stateChanged();
    void authorsChanged();

protected:
    void contextReady() override;
    void retranslate() override;

private:
    struct Criteria
    {
        QString channelId;
        QString query;
        QString authorId;

        friend bool operator==(const Criteria&, const Criteria&) = default;
    };

    Criteria criteria() const;
    void refresh();
    void clear();
    void request(const Criteria& criteria, std::optional<QString> before);
    void take(quint64 generation, bool more,
              const service::Result<service::MessageSearchPage>& page);
    void rebuildRows();
    void rebuildAuthors();

    QString m_channelId;
    QString m_serverId;
    QString m_query;
    QString m_authorId;
    bool m_complete = false;
    std::optional<Criteria> m_searched;
    quint64 m_generation = 0;
    QList<service::MessageSearchHit> m_hits;
    std::optional<QString> m_cursor;
    bool m_loading = false;
    bool m_loadingMore = false;
    QString m_error;
    MessageHitsModel m_results;
    QVariantList m_authors;
};

} // namespace parlino::views
