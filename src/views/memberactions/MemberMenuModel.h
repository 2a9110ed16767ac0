#pragma once

// The member actions menu: the target member, which entries the permission checks allow, and
// what each entry does. It follows the member while open (roles, mute, timeout) and says when
// they leave the server. From a message's author the menu runs messaging, blocking and invites
// itself; from the member list it hands them to the workspace's own operations.

#include "service/records/ServerRecords.h"
#include "views/common/ViewModel.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::views {

class MemberMenuModel : public parlino::views::ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(Place place READ place NOTIFY changed)
    Q_PROPERTY(QString serverId READ serverId NOTIFY changed)
    Q_PROPERTY(QString userId READ userId NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(bool hasMember READ hasMember NOTIFY changed)
    Q_PROPERTY(bool canManageRoles READ canManageRoles NOTIFY changed)
    // {id, name, color, held, saving}, highest first.
    Q_PROPERTY(QVariantList roleRows READ roleRows NOTIFY changed)
    Q_PROPERTY(bool rolesBusy READ rolesBusy NOTIFY changed)
    Q_PROPERTY(bool canInvite READ canInvite NOTIFY changed)
    // {id, name, members, sending}, by name.
    Q_PROPERTY(QVariantList inviteServers READ inviteServers NOTIFY changed)
    Q_PROPERTY(bool inviteBusy READ inviteBusy NOTIFY changed)
    Q_PROPERTY(bool canMessage READ canMessage NOTIFY changed)
    Q_PROPERTY(bool messageBusy READ messageBusy NOTIFY changed)
    Q_PROPERTY(bool canBlock READ canBlock NOTIFY changed)
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    Q_PROPERTY(bool blockBusy READ blockBusy NOTIFY changed)
    Q_PROPERTY(bool canUseLocalAudio READ canUseLocalAudio NOTIFY changed)
    Q_PROPERTY(int volume READ volume NOTIFY changed)
    Q_PROPERTY(bool locallyMuted READ locallyMuted NOTIFY changed)
    Q_PROPERTY(bool canTimeout READ canTimeout NOTIFY changed)
    // The member's timeout ends in the future: the entry clears it.
    Q_PROPERTY(bool timedOut READ timedOut NOTIFY changed)
    Q_PROPERTY(bool timeoutBusy READ timeoutBusy NOTIFY changed)
    Q_PROPERTY(bool canMute READ canMute NOTIFY changed)
    Q_PROPERTY(bool serverMuted READ serverMuted NOTIFY changed)
    Q_PROPERTY(bool muteBusy READ muteBusy NOTIFY changed)
    Q_PROPERTY(bool canBan READ canBan NOTIFY changed)
    Q_PROPERTY(bool canKick READ canKick NOTIFY changed)
    Q_PROPERTY(bool firstSeparator READ firstSeparator NOTIFY changed)
    Q_PROPERTY(bool secondSeparator READ secondSeparator NOTIFY changed)
    Q_PROPERTY(bool hasEntries READ hasEntries NOTIFY changed)

public:
    enum Place { MemberListPlace, MessageAuthorPlace };
    Q_ENUM(Place)

    explicit MemberMenuModel(QObject* parent = nullptr);
    explicit MemberMenuModel(ViewContext& context, QObject* parent = nullptr);

    // Points the menu at a member. From a message's author the name given stands in while the
    // author is no member of the server. Answers whether the menu has anything to show.
    Q_INVOKABLE bool openFor(const QString& serverId, const QString& userId, Place place,
                             const QString& fallbackName = {},
                             const QString& fallbackUsername = {});
    Q_INVOKABLE void clear();

    bool active() const { return !m_userId.isEmpty(); }
    Place place() const { return m_place; }
    QString serverId() const { return m_serverId; }
    QString userId() const { return m_userId; }
    QString name() const;
    QString username() const;
    bool hasMember() const { return m_member.has_value(); }
    bool canManageRoles() const { return m_canManageRoles; }
    QVariantList roleRows() const;
    bool rolesBusy() const { return !m_savingRole.isEmpty(); }
    bool canInvite() const { return !m_inviteServers.isEmpty(); }
    QVariantList inviteServers() const;
    bool inviteBusy() const { return !m_invitingTo.isEmpty(); }
    bool canMessage() const { return m_canMessage; }
    bool messageBusy() const { return m_messageBusy; }
    bool canBlock() const { return m_canMessage; }
    bool blocked() const;
    bool blockBusy() const { return m_blockBusy; }
    bool canUseLocalAudio() const { return m_canLocalAudio; }
    int volume() const;
    bool locallyMuted() const;
    bool canTimeout() const { return m_canTimeout; }
    bool timedOut() const;
    bool timeoutBusy() const { return m_timeoutBusy; }
    bool canMute() const { return m_canMute; }
    bool serverMuted() const { return m_member && m_member->isMuted; }
    bool muteBusy() const { return m_muteBusy; }
    bool canBan() const { return m_canBan; }
    bool canKick() const { return m_canKick; }
    bool firstSeparator() const;
    bool secondSeparator() const;
    bool hasEntries() const;

    Q_INVOKABLE void toggleRole(const QString& roleId);
    Q_INVOKABLE void invite(const QString& serverId);
    Q_INVOKABLE void sendMessage();
    Q_INVOKABLE void toggleBlock();
    Q_INVOKABLE void setVolume(int volume);
    Q_INVOKABLE void toggleLocalMute();
    Q_INVOKABLE void clearTimeout();
    Q_INVOKABLE void toggleServerMute();

signals:
    void changed();
    // The entry ran to its end and the menu should close.
    void done();
    // The member is no longer in the server.
    void memberLeft();

protected:
    void contextReady() override;
    void retranslate() override { emit changed(); }

private:
    void refresh();
    bool isSelf() const;
    bool isBot() const;

    Place m_place = MemberListPlace;
    QString m_serverId;
    QString m_userId;
    QString m_fallbackName;
    QString m_fallbackUsername;
    std::optional<service::Member> m_member;
    QList<service::Role> m_assignable;
    QList<service::Server> m_inviteServers;
    bool m_canManageRoles = false;
    bool m_canMessage = false;
    bool m_canLocalAudio = false;
    bool m_canTimeout = false;
    bool m_canMute = false;
    bool m_canBan = false;
    bool m_canKick = false;
    QString m_savingRole;
    QString m_invitingTo;
    bool m_messageBusy = false;
    bool m_blockBusy = false;
    bool m_timeoutBusy = false;
    bool m_muteBusy = false;
    // Counts the targets: a run finishing for an earlier one changes nothing on screen.
    quint64 m_generation = 0;
};

} // namespace parlino::views
