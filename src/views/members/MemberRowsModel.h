#pragma once

// The rows of the member list: a title row per group (hoisted roles by rank, then online, then
// offline) followed by its members, cut after the first `budget` members. Each member's sort key,
// group, rank and colour are worked out once and kept, so that a presence change moves one row
// instead of sorting the directory again. groupMembers gives the same order.

#include "i18n/Language.h"
#include "service/records/ServerRecords.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <vector>

namespace parlino::views {

class MemberRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("MemberRowsModel is provided by MemberListModel")

public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "title" or "member"
        KeyRole,                     // the group key for titles, the user id for members
        TitleRole,
        UserIdRole,
        LabelRole,
        UsernameRole,
        AvatarUrlRole,
        InitialRole,
        ColorRole,
        PresenceRole,
        PresenceColorRole,
        PresenceLabelRole,
        StatusLineRole,
        IsBotRole,
    };
    Q_ENUM(Role)

    // Where the rows come from. The directory is read through `directory` on every use, never
    // copied; `shownStatus` gives a member's presence as shown (the user's own differs);
    // `locallyMuted` whether the user muted them in this server.
    struct Source
    {
        std::function<const QList<service::Member>&()> directory;
        // The member's entry in that same list, or null.
        std::function<const service::Member*(const QString& userId)> find;
        std::function<QString(const service::Member&)> shownStatus;
        std::function<bool(const QString& userId)> locallyMuted;
    };

    explicit MemberRowsModel(QObject* parent = nullptr);

    void setSource(Source source);

    // Everything again: after a new directory, new roles or another language.
    void rebuild(const QList<service::Role>& roles, i18n::Language language);
    // The directory grew by the rows from firstRow on.
    void appendFrom(qsizetype firstRow);
    // One member's entry changed (presence, roles, name): it moves to its new place.
    void updateMember(const QString& userId);
    // The rows that show a status line are drawn again (local mutes changed).
    void refreshStatusLines();

    // How many members are shown; the title rows come on top.
    void setBudget(int budget);
    int budget() const { return m_budget; }
    // Whether titles carry their group's size.
    void setShowCounts(bool show);

    int memberCount() const { return int(m_entries.size()); }
    int renderedMembers() const;
    int titleRows() const;

    // Group keys and user ids of the rows as shown, for tests and benchmarks.
    QStringList rowKeys() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void shapeChanged();

private:
    struct Entry
    {
        QString name;   // the label the key was made from
        QByteArray key; // sort key of the label
        QString color;  // colour of the top coloured role, empty without one
        QString status; // the shown presence
        int group = -1; // index into m_groups
        int rank = 0;   // position of the top role (offline order)
    };
    struct Group
    {
        QString key;
        QString title;
        std::vector<int> rows; // directory rows, in list order
    };
    struct Place
    {
        int group = -1;
        int index = -1; // -1: the title row
    };

    // `known` is an earlier entry, in the current language, whose key is kept when its label is
    // still the same.
    Entry entryOf(const service::Member& member, const Entry* known = nullptr) const;
    bool before(int a, int b) const;
    qsizetype lowerBound(const Group& group, int row) const;
    qsizetype indexIn(const Group& group, int row) const;
    // Row of the group's title in the full list (every member shown).
    int titleRowOf(int group) const;
    // Rows shown for the budget.
    int shownRows() const;
    Place placeOf(int row) const;
    // Shows or hides rows at the end so that exactly the budget's members are shown.
    void settleEnd();
    void insertEntry(int row);
    void removeEntry(int row);
    void countsChanged(int group);

    Source m_source;
    QList<service::Role> m_roles;
    QHash<QString, int> m_roleRank; // role id to its rank (0 = highest)
    QList<int> m_hoistedGroup;      // role rank to its group, -1 when not hoisted
    int m_onlineGroup = -1;
    int m_offlineGroup = -1;
    i18n::Language m_language = i18n::Language::En;
    std::vector<Entry> m_entries; // by directory row
    QList<Group> m_groups;
    int m_budget = 0;
    int m_rows = 0; // rows the view knows of
    bool m_showCounts = false;
};

} // namespace parlino::views
