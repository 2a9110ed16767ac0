#pragma once

// What the workspace views read about the active server, the shown channel and the signed-in
// user: typed values rather than maps, so QML and its checker know every field.

#include "views/common/ChannelType.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace parlino::views {

struct ServerSummary
{
    Q_GADGET
    QML_VALUE_TYPE(serverSummary)
    Q_PROPERTY(bool valid READ valid)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString initials MEMBER initials)
    Q_PROPERTY(QString iconUrl MEMBER iconUrl)
    Q_PROPERTY(QString backgroundUrl MEMBER backgroundUrl)
    Q_PROPERTY(int memberCount MEMBER memberCount)
    Q_PROPERTY(bool isOwner MEMBER isOwner)
    Q_PROPERTY(bool railSettings MEMBER railSettings)
    Q_PROPERTY(bool sidebarSettings MEMBER sidebarSettings)
    Q_PROPERTY(bool canCreateInvite MEMBER canCreateInvite)
    Q_PROPERTY(bool canCreateChannels MEMBER canCreateChannels)

public:
    bool valid() const { return !id.isEmpty(); }

    QString id;
    QString name;
    QString initials;
    QString iconUrl;
    QString backgroundUrl;
    int memberCount = 0;
    bool isOwner = false;
    // The rail's menu reads the permission list itself; the sidebar's also honours Administrator.
    bool railSettings = false;
    bool sidebarSettings = false;
    bool canCreateInvite = false;
    bool canCreateChannels = false;

    friend bool operator==(const ServerSummary&, const ServerSummary&) = default;
};

struct ChannelSummary
{
    Q_GADGET
    QML_VALUE_TYPE(channelSummary)
    Q_PROPERTY(bool valid READ valid)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(parlino::views::channel_type::Type type MEMBER type)
    Q_PROPERTY(QString topic MEMBER topic)

public:
    bool valid() const { return !id.isEmpty(); }

    QString id;
    QString name;
    ChannelType type = ChannelType::Text;
    QString topic;

    friend bool operator==(const ChannelSummary&, const ChannelSummary&) = default;
};

struct UserSummary
{
    Q_GADGET
    QML_VALUE_TYPE(userSummary)
    Q_PROPERTY(bool valid READ valid)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(QString initial MEMBER initial)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    Q_PROPERTY(QString status MEMBER status)

public:
    bool valid() const { return !id.isEmpty(); }

    QString id;
    QString displayName; // the username when no display name is set
    QString username;
    QString initial;
    QString avatarUrl;
    QString status; // "online" when the service gave none

    friend bool operator==(const UserSummary&, const UserSummary&) = default;
};

} // namespace parlino::views
