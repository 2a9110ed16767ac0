#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace ls::permissions {

inline const QStringList& all()
{
    static const QStringList names{"Administrator",
                                   "ManageServerSettings",
                                   "CreateInvites",
                                   "ManageInvites",
                                   "CreateChannels",
                                   "EditChannels",
                                   "DeleteChannels",
                                   "ManageChannelOrder",
                                   "ManageRoles",
                                   "KickMembers",
                                   "MuteMembers",
                                   "MoveMembers",
                                   "ManageMessages",
                                   "AddReactions",
                                   "ManageReactions",
                                   "ManageCustomEmoji",
                                   "UseExternalEmoji",
                                   "BanMembers",
                                   "TimeoutMembers",
                                   "ViewChannel",
                                   "SendMessages",
                                   "ReadMessageHistory",
                                   "Connect",
                                   "Speak",
                                   "Stream"};
    return names;
}

// What a new server's default role grants.
inline QStringList defaults()
{
    return {"CreateInvites", "AddReactions", "UseExternalEmoji",
            "ViewChannel",   "SendMessages", "ReadMessageHistory",
            "Connect",       "Speak",        "Stream"};
}

inline bool isKnown(const QString& name)
{
    return all().contains(name);
}

// Display order, so answers are stable.
inline QStringList ordered(const QSet<QString>& granted)
{
    QStringList out;
    for (const QString& name : all()) {
        if (granted.contains(name))
            out << name;
    }
    return out;
}

} // namespace ls::permissions
