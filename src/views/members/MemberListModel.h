#pragma once

// The member list of the active server: its loaded directory as grouped rows (MemberRowsModel),
// how many of them are rendered, and the paging of the directory from the service.
//
// Budget: min(members, 120) when the list first has members or the server changes; it follows
// the list down when it shrinks below it, never up; rendering more adds 80, up to the count.

#include "views/common/ViewModel.h"
#include "views/members/MemberRowsModel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

inline constexpr int kFirstMemberBatch = 120;
inline constexpr int kNextMemberBatch = 80;

class MemberListModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(parlino::views::MemberRowsModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString serverId READ serverId NOTIFY serverChanged)
    Q_PROPERTY(int memberCount READ memberCount NOTIFY shapeChanged)
    Q_PROPERTY(int renderedCount READ renderedCount NOTIFY shapeChanged)
    Q_PROPERTY(int titleRows READ titleRows NOTIFY shapeChanged)
    Q_PROPERTY(bool hasMorePages READ hasMorePages NOTIFY pagingChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY pagingChanged)
    Q_PROPERTY(bool allLoaded READ allLoaded NOTIFY pagingChanged)
    // "loading", "render", "fetch", or empty when the end button is not shown.
    Q_PROPERTY(QString endButton READ endButton NOTIFY endButtonChanged)

public:
    explicit MemberListModel(QObject* parent = nullptr);
    explicit MemberListModel(ViewContext& context, QObject* parent = nullptr);

    MemberRowsModel* rows() { return &m_rows; }
    QString serverId() const { return m_serverId; }
    int memberCount() const { return m_rows.memberCount(); }
    int renderedCount() const { return m_rows.renderedMembers(); }
    int titleRows() const { return m_rows.titleRows(); }
    bool hasMorePages() const { return m_hasMore; }
    bool loading() const { return m_loading; }
    bool allLoaded() const { return !m_hasMore && !m_loading; }
    QString endButton() const;

    // Raises the budget by 80, up to the member count.
    Q_INVOKABLE void renderMore();
    // The next directory page, unless none is left or one is on its way.
    Q_INVOKABLE void loadMore();
    // What the end of the list asks for when reached (near the end, or not scrollable): nothing
    // while a page loads, else more rows while some are unrendered, else the next page.
    Q_INVOKABLE void advance();

signals:
    void serverChanged();
    void shapeChanged();
    void pagingChanged();
    void endButtonChanged();

protected:
    void contextReady() override;
    void retranslate() override;

private:
    void followServer();
    void rebuild();
    void directoryChanged(const QString& serverId);
    void readPaging();
    // After the member count moved: the budget follows it down.
    void followCount(int previousCount);
    void ownPresenceChanged();
    QString shownStatus(const service::Member& member) const;

    MemberRowsModel m_rows;
    QString m_serverId;
    QString m_ownId;
    quint64 m_seenRevision = 0;
    bool m_hasMore = false;
    bool m_loading = false;
    QString m_endButton;
};

} // namespace parlino::views
