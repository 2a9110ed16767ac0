#pragma once

// The friends panel: the user search (its text, what it shows, its results), the pending
// incoming and outgoing friend requests, the selected person with the servers they share with
// the user, and the request actions, one at a time under one busy key.

#include "views/common/ViewModel.h"
#include "views/conversations/ContactSummary.h"
#include "views/social/SocialPeopleModel.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class SocialPanelModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchChanged)
    Q_PROPERTY(SearchState searchState READ searchState NOTIFY searchChanged)
    // What stands in for the results: the minimum-length hint, "Searching users...", the failure,
    // or "No users matched this search."; empty while results are listed.
    Q_PROPERTY(QString searchNote READ searchNote NOTIFY searchChanged)
    Q_PROPERTY(parlino::views::SocialPeopleModel* results READ results CONSTANT)
    Q_PROPERTY(parlino::views::SocialPeopleModel* incoming READ incoming CONSTANT)
    Q_PROPERTY(parlino::views::SocialPeopleModel* outgoing READ outgoing CONSTANT)
    Q_PROPERTY(parlino::views::ContactSummary selectedContact READ selectedContact NOTIFY
                   selectedContactChanged)
    Q_PROPERTY(QString selectedStatusLabel READ selectedStatusLabel NOTIFY selectedContactChanged)
    Q_PROPERTY(QString selectedStatusColor READ selectedStatusColor NOTIFY selectedContactChanged)
    // The selected person's shared servers: id, name, iconUrl, initial, members ("{count} people").
    Q_PROPERTY(QVariantList sharedServers READ sharedServers NOTIFY selectedContactChanged)
    // The running request action, as "send:", "accept:", "reject:", "withdraw:" or "remove:" and
    // its id; empty when none runs.
    Q_PROPERTY(QString busyKey READ busyKey NOTIFY busyKeyChanged)

public:
    enum SearchState { SearchTooShort, SearchLoading, SearchFailed, SearchEmpty, SearchListed };
    Q_ENUM(SearchState)

    explicit SocialPanelModel(QObject* parent = nullptr);
    explicit SocialPanelModel(ViewContext& context, QObject* parent = nullptr);

    QString searchQuery() const;
    void setSearchQuery(const QString& text);
    SearchState searchState() const { return m_searchState; }
    QString searchNote() const { return m_searchNote; }
    SocialPeopleModel* results() const { return m_results; }
    SocialPeopleModel* incoming() const { return m_incoming; }
    SocialPeopleModel* outgoing() const { return m_outgoing; }
    ContactSummary selectedContact() const { return m_selected; }
    QString selectedStatusLabel() const { return m_selectedStatusLabel; }
    QString selectedStatusColor() const { return m_selectedStatusColor; }
    QVariantList sharedServers() const { return m_sharedServers; }
    QString busyKey() const { return m_busyKey; }

    // Each runs only while no other request action does.
    Q_INVOKABLE void sendRequest(const QString& userId);
    Q_INVOKABLE void accept(const QString& friendshipId, const QString& userId);
    Q_INVOKABLE void reject(const QString& friendshipId);
    Q_INVOKABLE void withdraw(const QString& friendshipId);
    Q_INVOKABLE void removeFriend(const QString& userId);
    // The direct message with a listed result (a friend's own conversation when there is one).
    Q_INVOKABLE void openDirectMessage(const QString& userId);
    Q_INVOKABLE void reloadFriends();

signals:
    void searchChanged();
    void selectedContactChanged();
    void busyKeyChanged();

protected:
    void contextReady() override;
    void retranslate() override;

private:
    void refreshSearch();
    void refreshRequests();
    void refreshSelection();
    // Runs the action under `key` unless another one runs.
    template <typename Start> void run(const QString& key, Start start);
    void setBusyKey(const QString& key);

    SocialPeopleModel* m_results;
    SocialPeopleModel* m_incoming;
    SocialPeopleModel* m_outgoing;
    SearchState m_searchState = SearchTooShort;
    QString m_searchNote;
    ContactSummary m_selected;
    QString m_selectedStatusLabel;
    QString m_selectedStatusColor;
    QVariantList m_sharedServers;
    QString m_busyKey;
};

} // namespace parlino::views
