#include "views/navigation/ChannelTree.h"

#include "views/navigation/NavText.h"

#include <QHash>
#include <algorithm>

namespace parlino::views {

using service::Category;
using service::Channel;

namespace {
struct TopEntry
{
    const Category* category = nullptr;
    const Channel* channel = nullptr;
    int position() const { return category ? category->position : channel->position; }
    const QString& id() const { return category ? category->id : channel->id; }
};

template <typename T> auto byPositionThenId(const TextOrder& order)
{
    return [&order](const T& a, const T& b) {
        if (a.position() != b.position())
            return a.position() < b.position();
        return order(a.id(), b.id()) < 0;
    };
}

struct ChannelRef
{
    const Channel* channel;
    int position() const { return channel->position; }
    const QString& id() const { return channel->id; }
};

void appendChannel(QList<ChannelTreeRow>& rows, const Channel& channel, bool nested,
                   const ChannelTreeInput& input)
{
    ChannelTreeRow row;
    row.kind = ChannelTreeRow::Kind::Channel;
    row.key = QStringLiteral("channel:") + channel.id;
    row.id = channel.id;
    row.channelId = channel.id;
    row.name = channel.name;
    row.channelType = channelTypeOf(channel.type);
    row.topic = channel.topic.value_or(QString());
    row.nested = nested;
    row.active = input.activeChannelId == channel.id;
    const bool voice = row.channelType == ChannelType::Voice;
    QList<VoiceOccupant> occupants;
    if (voice) {
        occupants = input.occupants ? input.occupants(channel.id) : QList<VoiceOccupant>{};
        row.occupantCount = int(occupants.size());
        row.connected = input.voiceChannelId == channel.id && !row.active;
    } else {
        const int unread = input.unreadCount ? input.unreadCount(channel.id) : 0;
        row.unread = unread > 0 && !row.active;
        row.mentionBadge = countBadge(input.mentionCount ? input.mentionCount(channel.id) : 0);
    }
    rows.append(row);
    for (const VoiceOccupant& occupant : occupants) {
        ChannelTreeRow person;
        person.kind = ChannelTreeRow::Kind::Occupant;
        person.key = QStringLiteral("occupant:%1:%2").arg(channel.id, occupant.userId);
        person.id = occupant.userId;
        person.channelId = channel.id;
        person.name = occupant.displayName;
        person.nested = nested;
        person.avatarUrl = occupant.avatarUrl;
        person.initial = occupant.displayName.left(1).toUpper();
        person.isBot = occupant.isBot;
        person.isMember = occupant.isMember;
        rows.append(person);
    }
}
} // namespace

QList<ChannelTreeRow> buildChannelTree(const ChannelTreeInput& input, const TextOrder& order)
{
    QHash<QString, const Category*> categoryById;
    for (const Category& category : input.categories)
        categoryById.insert(category.id, &category);

    QList<TopEntry> top;
    QHash<QString, QList<ChannelRef>> inCategory;
    for (const Category& category : input.categories)
        top.append({&category, nullptr});
    for (const Channel& channel : input.channels) {
        if (channel.categoryId && categoryById.contains(*channel.categoryId))
            inCategory[*channel.categoryId].append({&channel});
        else
            top.append({nullptr, &channel});
    }
    std::stable_sort(top.begin(), top.end(), byPositionThenId<TopEntry>(order));

    QList<ChannelTreeRow> rows;
    for (const TopEntry& entry : top) {
        if (entry.channel) {
            appendChannel(rows, *entry.channel, false, input);
            continue;
        }
        const Category& category = *entry.category;
        ChannelTreeRow row;
        row.kind = ChannelTreeRow::Kind::Category;
        row.key = QStringLiteral("category:") + category.id;
        row.id = category.id;
        row.name = category.name;
        row.collapsed = input.collapsed.contains(category.id);
        rows.append(row);
        if (row.collapsed)
            continue;
        auto channels = inCategory.value(category.id);
        std::stable_sort(channels.begin(), channels.end(), byPositionThenId<ChannelRef>(order));
        for (const ChannelRef& ref : channels)
            appendChannel(rows, *ref.channel, true, input);
    }
    return rows;
}

} // namespace parlino::views
