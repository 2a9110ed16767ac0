#pragma once

// Small rules of the navigation views that are worth a test of their own.

#include "service/records/ServerRecords.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace parlino::views {

// The first character of each word split at single spaces, the first two, upper-cased.
QString serverInitials(const QString& name);
// The first letters of the first two words split at any whitespace, upper-cased.
QString inviteInitials(const QString& name);
// Empty at 0 or below, "99+" above 99, else the number.
QString countBadge(int count);
// Unread notifications plus every channel's unread messages; negative counts are 0.
int homeBadgeCount(int unreadNotifications, const QList<int>& channelCounts);

// The code of a direct message that carries a server invite, or none.
std::optional<QString> inviteCodeInMessage(const QString& content);

enum class InviteState { Expired, UsedUp, Temporary, Permanent };
InviteState inviteState(const service::InvitePreview& invite, const QDateTime& now);
QString inviteStateKey(InviteState state);

// The same rules for the views.
class NavFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QString initials(const QString& name) const { return serverInitials(name); }
    Q_INVOKABLE QString badge(int count) const { return countBadge(count); }
};

} // namespace parlino::views
