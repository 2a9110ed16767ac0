#pragma once

// The channel sidebar's tree flattened into rows: categories, their channels and the occupants
// of voice channels, in display order.

#include "service/records/ServerRecords.h"
#include "views/common/ChannelType.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace parlino::views {

struct VoiceOccupant
{
    QString userId;
    QString displayName;
    QString avatarUrl; // empty: draw the initial
    bool isBot = false;
    bool isMember = false; // a known member of the server (opens the member popout)

    friend bool operator==(const VoiceOccupant&, const VoiceOccupant&) = default;
};

struct ChannelTreeRow
{
    enum class Kind { Category, Channel, Occupant };
    Kind kind = Kind::Channel;
    QString key;       // unique among the rows
    QString id;        // category, channel or user id
    QString channelId; // the channel a channel or occupant row belongs to
    QString name;
    ChannelType channelType = ChannelType::Text;
    QString topic;
    bool collapsed = false;
    bool nested = false; // inside a category
    bool active = false;
    bool unread = false;
    QString mentionBadge;
    int occupantCount = 0;
    bool connected = false; // the user's voice room, not the active channel
    QString avatarUrl;
    QString initial;
    bool isBot = false;
    bool isMember = false;

    friend bool operator==(const ChannelTreeRow&, const ChannelTreeRow&) = default;
};

struct ChannelTreeInput
{
    QList<service::Category> categories;
    QList<service::Channel> channels;
    QSet<QString> collapsed;
    std::optional<QString> activeChannelId;
    std::optional<QString> voiceChannelId; // where the user's voice room is
    std::function<int(const QString& channelId)> unreadCount;
    std::function<int(const QString& channelId)> mentionCount;
    std::function<QList<VoiceOccupant>(const QString& channelId)> occupants;
};

using TextOrder = std::function<int(const QString&, const QString&)>;

// Categories and channels each by position, ties by id in the given collation; the top level
// interleaves the categories with the channels outside any category. A channel whose category is
// not known is shown at the top level rather than dropped.
QList<ChannelTreeRow> buildChannelTree(const ChannelTreeInput& input, const TextOrder& order);

} // namespace parlino::views
