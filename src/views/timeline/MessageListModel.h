#pragma once

// One channel's or conversation's messages for a list view, following the store row by row.

#include "state/MessageSource.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace parlino::views {

using state::MessageSource;

class MessageListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("MessageListModel is provided by the timeline view models")
    Q_PROPERTY(QString key READ key NOTIFY keyChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY pagingChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        AuthorIdRole,
        AuthorDisplayNameRole,
        AuthorAvatarUrlRole,
        AuthorUsernameRole,
        ContentRole,
        CreatedAtRole,
        EditedAtRole,
        PinnedAtRole,
        IsDeletedRole,
        ReplyToRole,
        AttachmentsRole,
        ReactionsRole,
        LinkPreviewRole,
        // Derived for the timeline: a header opens a group of one author's messages.
        ShowsHeaderRole,
        UnreadRole,
        IsOwnRole,
    };
    Q_ENUM(Role)

    static constexpr qint64 kGroupGapMs = 300000;

    explicit MessageListModel(QObject* parent = nullptr);

    // Who reads the list (their own messages are never unread) and which messages are recent
    // and unread; call refreshUnread when the rule's inputs change.
    using UnreadRule = std::function<bool(const service::MessageFields&)>;
    void setViewer(const QString& userId);
    void setUnreadRule(UnreadRule rule);
    void refreshUnread();
    // Whether the message at row starts a group: the first row, another author, or more than
    // five minutes after the previous one.
    bool showsHeader(int row) const;

    // Follows the messages of key (a channel or conversation id) in source; switching resets.
    void follow(MessageSource* source, const QString& key);
    QString key() const { return m_key; }
    bool hasMore() const;
    bool loading() const;
    Q_INVOKABLE int rowOfMessage(const QString& messageId) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void keyChanged();
    void pagingChanged();
    void loadingChanged();

private:
    bool mine(const QString& key) const { return key == m_key; }
    void connectSource();
    // Tells the views when the row beside an insert or removal starts or stops a group.
    void refreshHeader(int row);

    QPointer<MessageSource> m_source;
    QString m_key;
    // Rows as the model has announced them; the store moves first, the views hear it in between.
    int m_rows = 0;
    // Whether the row beside a change opened a group before it.
    std::optional<bool> m_neighbourHeader;
    QString m_viewer;
    UnreadRule m_unread;
};

} // namespace parlino::views
