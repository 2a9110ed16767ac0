#pragma once

// The rows of the conversation list as shown: one per visible conversation, most recent first.

#include "views/common/KeyedRowsModel.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

struct InboxRow
{
    QString id;
    QString title;
    QString avatarText;
    QString timeText;
    bool group = false;
    int voiceCount = 0;
    int unread = 0;
    QString lastLine;
    // The lower-cased title, a blank and the last message, which the search looks in.
    QString haystack;
    // Milliseconds of lastMessageAt, else updatedAt; 0 when it does not parse.
    qint64 sortTime = 0;

    friend bool operator==(const InboxRow&, const InboxRow&) = default;
};

class ConversationListModel : public parlino::views::KeyedRowsModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ConversationListModel is provided by the conversation list's view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        AvatarTextRole,
        TimeTextRole,
        IsGroupRole,
        VoiceCountRole,
        UnreadRole,
        LastLineRole,
        SelectedRole,
    };
    Q_ENUM(Role)

    using KeyedRowsModel::KeyedRowsModel;

    int count() const { return int(m_rows.size()); }
    const QList<InboxRow>& rows() const { return m_rows; }
    // A new set of rows: changed row by row when close to the shown one, else at once.
    void setRows(const QList<InboxRow>& rows, bool wholesale);
    void setSelectedId(const QString& id);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void touch(const QString& id);

    QList<InboxRow> m_rows;
    QString m_selectedId;
};

} // namespace parlino::views
