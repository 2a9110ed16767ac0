#pragma once

// The conversation list: every conversation most recent first with its title, time, voice and
// unread counts and last message; the search and the type filter; the draft contact shown first.

#include "service/records/SocialRecords.h"
#include "views/common/ViewModel.h"
#include "views/conversations/ConversationListModel.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class ConversationInboxModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(parlino::views::ConversationListModel* conversations READ conversations CONSTANT)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(Filter filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countsChanged)
    Q_PROPERTY(int voiceActiveCount READ voiceActiveCount NOTIFY countsChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectionChanged)
    // The draft contact, shown first while no conversation is selected.
    Q_PROPERTY(bool draftVisible READ draftVisible NOTIFY draftChanged)
    Q_PROPERTY(QString draftName READ draftName NOTIFY draftChanged)
    Q_PROPERTY(QString draftInitial READ draftInitial NOTIFY draftChanged)
    Q_PROPERTY(QString draftAvatarUrl READ draftAvatarUrl NOTIFY draftChanged)
    Q_PROPERTY(QString draftServers READ draftServers NOTIFY draftChanged)

public:
    enum Filter { All, Direct, Group };
    Q_ENUM(Filter)

    explicit ConversationInboxModel(QObject* parent = nullptr);
    explicit ConversationInboxModel(ViewContext& context, QObject* parent = nullptr);

    ConversationListModel* conversations() { return &m_list; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    Filter filter() const { return m_filter; }
    void setFilter(Filter filter);
    int totalCount() const { return int(m_all.size()); }
    int voiceActiveCount() const;
    QString selectedId() const { return m_selectedId; }
    bool draftVisible() const;
    QString draftName() const;
    QString draftInitial() const;
    QString draftAvatarUrl() const;
    QString draftServers() const;

    Q_INVOKABLE void select(const QString& conversationId);

signals:
    void searchTextChanged();
    void filterChanged();
    void countsChanged();
    void selectionChanged();
    void draftChanged();

protected:
    void contextReady() override;
    void retranslate() override { rebuildAll(); }

private:
    InboxRow rowFor(const service::ConversationSummary& summary) const;
    void rebuildAll();
    void rebuildOne(const QString& conversationId);
    void recountVoice();
    void recountUnread();
    // Orders m_all and shows the rows the filter and search keep.
    void publish(bool wholesale);
    bool keeps(const InboxRow& row, const QString& needle) const;
    void followSelection();

    ConversationListModel m_list;
    QList<InboxRow> m_all;
    QHash<QString, int> m_unread;
    QString m_searchText;
    Filter m_filter = All;
    QString m_selectedId;
};

} // namespace parlino::views
