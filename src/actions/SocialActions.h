#pragma once

// The friends panel's operations: the user search (its text, its wait after typing, its answer)
// and the friend requests (send, accept, reject, withdraw) and friend removal.

#include "actions/Scope.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

namespace parlino::actions {

class ConversationActions;

class SocialActions : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSearchDelayMs = 240;
    static constexpr int kSearchMinLength = 2;

    SocialActions(Scope scope, ConversationActions& conversations, QObject* parent = nullptr);

    // Keeps the text in FriendsStore. Under two characters (trimmed) the results clear at once
    // and nothing is sent; otherwise the search runs when the text has rested for
    // kSearchDelayMs. A newer text drops what an earlier search would still have written.
    void setSearchQuery(const QString& text);
    // The current search at once (without the wait), or the results cleared for a short text.
    void searchAgain();
    // A search is waiting for the text to rest.
    bool searchPending() const { return m_searchTimer.isActive(); }

    // Each shows its outcome as a toast, reloads the friends overview and answers whether it
    // worked; the request changes also search again. Accepting then opens the direct message with
    // the new friend once the overview lists them.
    QCoro::Task<bool> sendRequest(QString userId);
    QCoro::Task<bool> acceptRequest(QString friendshipId, QString userId);
    QCoro::Task<bool> rejectRequest(QString friendshipId);
    QCoro::Task<bool> withdrawRequest(QString friendshipId);
    QCoro::Task<bool> removeFriend(QString userId);

signals:
    void searchPendingChanged();

private:
    void clearSearch();
    void startSearch();
    QCoro::Task<> search(QString text, quint64 generation);
    // Reloads the overview and, for request changes, searches again.
    QCoro::Task<> reload(bool searchToo);

    Scope m_scope;
    ConversationActions& m_conversations;
    QTimer m_searchTimer;
    // Counts the changes of the search text: an answer for an older one is dropped.
    quint64 m_searchGeneration = 0;
};

} // namespace parlino::actions
