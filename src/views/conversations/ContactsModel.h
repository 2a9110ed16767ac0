#pragma once

// The friends workspace's people, for the views around the conversations: the available friends,
// the selected contact, and the page's operations on people (open a direct message, create a
// group, block or unblock, invite to a server, reload the friends overview).

#include "views/common/ViewModel.h"
#include "views/conversations/ContactSummary.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

class ContactsModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(parlino::views::ContactSummary selectedContact READ selectedContact NOTIFY
                   selectedContactChanged)
    // Contact maps (the ContactSummary fields) by presence, then by name.
    Q_PROPERTY(QVariantList availableFriends READ availableFriends NOTIFY availableFriendsChanged)
    // The same friends by name, as the group picker lists them.
    Q_PROPERTY(QVariantList groupCandidates READ groupCandidates NOTIFY availableFriendsChanged)
    Q_PROPERTY(bool groupSubmitting READ groupSubmitting NOTIFY groupSubmittingChanged)
    // User ids (keys) whose block change or server invite is on its way.
    Q_PROPERTY(QVariantMap busyUsers READ busyUsers NOTIFY busyUsersChanged)

public:
    explicit ContactsModel(QObject* parent = nullptr);
    explicit ContactsModel(ViewContext& context, QObject* parent = nullptr);

    ContactSummary selectedContact() const { return m_selected; }
    QVariantList availableFriends() const { return m_friendRows; }
    QVariantList groupCandidates() const { return m_candidateRows; }
    bool groupSubmitting() const { return m_groupSubmitting; }
    QVariantMap busyUsers() const;

    // person: userId, username, displayName, avatarUrl, status and optionally
    // directConversationId.
    Q_INVOKABLE void openDirectMessage(const QVariantMap& person);
    // Answers through groupFinished; nothing while a creation runs.
    Q_INVOKABLE void createGroup(const QStringList& memberUserIds, const QString& name);
    Q_INVOKABLE void setBlocked(const QString& userId, const QString& displayName, bool blocked);
    Q_INVOKABLE void inviteToServer(const QString& userId, const QString& displayName,
                                    const QString& serverId);
    Q_INVOKABLE void reloadFriends();
    // Any person as a contact (a friend's own entry when there is one), with shared servers.
    Q_INVOKABLE parlino::views::ContactSummary contactOf(const QVariantMap& person) const;

signals:
    void selectedContactChanged();
    void availableFriendsChanged();
    void groupSubmittingChanged();
    void busyUsersChanged();
    void groupFinished(bool created);
    void blockFinished(const QString& userId, bool changed);
    void inviteFinished(const QString& userId, const QString& serverId, bool sent);

protected:
    void contextReady() override;
    void retranslate() override { refresh(); }

private:
    void refresh();
    void setBusy(const QString& userId, bool busy);

    ContactSummary m_selected;
    QVariantList m_friendRows;
    QVariantList m_candidateRows;
    bool m_groupSubmitting = false;
    QSet<QString> m_busy;
};

} // namespace parlino::views
