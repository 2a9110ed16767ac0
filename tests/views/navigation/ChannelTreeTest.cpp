#include "views/navigation/ChannelTree.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace parlino::views;
using parlino::service::Category;
using parlino::service::Channel;

namespace {

Category category(const QString& id, int position)
{
    Category c;
    c.id = id;
    c.name = id.toUpper();
    c.position = position;
    return c;
}

Channel channel(const QString& id, int position, std::optional<QString> categoryId = {},
                const QString& type = QStringLiteral("text"))
{
    Channel c;
    c.id = id;
    c.name = id;
    c.position = position;
    c.categoryId = std::move(categoryId);
    c.type = type;
    return c;
}

int plainOrder(const QString& a, const QString& b)
{
    return QString::compare(a, b);
}

QStringList keys(const QList<ChannelTreeRow>& rows)
{
    QStringList out;
    for (const auto& row : rows)
        out << row.key;
    return out;
}

TEST(ChannelTree, InterleavesCategoriesWithTopLevelChannelsByPositionThenId)
{
    ChannelTreeInput input;
    input.categories = {category("voice", 2), category("text", 0)};
    input.channels = {channel("rules", 1),          channel("lobby", 2),
                      channel("b-chat", 0, "text"), channel("a-chat", 0, "text"),
                      channel("zulu", 1, "text"),   channel("talk", 0, "voice", "voice")};
    EXPECT_EQ(keys(buildChannelTree(input, plainOrder)),
              QStringList({"category:text", "channel:a-chat", "channel:b-chat", "channel:zulu",
                           "channel:rules", "channel:lobby", "category:voice", "channel:talk"}));
}

TEST(ChannelTree, CollapsedCategoryHidesItsChannelsAndAnUnknownCategoryKeepsTheChannel)
{
    ChannelTreeInput input;
    input.categories = {category("text", 0)};
    input.channels = {channel("general", 0, "text"), channel("orphan", 5, "gone")};
    input.collapsed = {"text"};
    const auto rows = buildChannelTree(input, plainOrder);
    EXPECT_EQ(keys(rows), QStringList({"category:text", "channel:orphan"}));
    EXPECT_TRUE(rows.at(0).collapsed);
    EXPECT_FALSE(rows.at(1).nested);
}

TEST(ChannelTree, BadgesFollowUnreadMentionsAndVoiceRooms)
{
    ChannelTreeInput input;
    input.channels = {channel("general", 0), channel("random", 1), channel("news", 2),
                      channel("lounge", 3, {}, "voice"), channel("gaming", 4, {}, "voice")};
    input.activeChannelId = "general";
    input.voiceChannelId = "lounge";
    const QHash<QString, int> unread{{"general", 4}, {"random", 2}, {"news", 0}};
    const QHash<QString, int> mentions{{"random", 150}, {"news", 3}};
    input.unreadCount = [&](const QString& id) { return unread.value(id); };
    input.mentionCount = [&](const QString& id) { return mentions.value(id); };
    input.occupants = [](const QString& id) {
        if (id != "lounge")
            return QList<VoiceOccupant>{};
        return QList<VoiceOccupant>{{"u1", "ada", "", false, true},
                                    {"u2", "dicebot", "", true, true}};
    };
    const auto rows = buildChannelTree(input, plainOrder);
    QHash<QString, ChannelTreeRow> byKey;
    for (const auto& row : rows)
        byKey.insert(row.key, row);

    // The active channel never reads as unread, whatever its count.
    EXPECT_TRUE(byKey["channel:general"].active);
    EXPECT_FALSE(byKey["channel:general"].unread);
    EXPECT_TRUE(byKey["channel:random"].unread);
    EXPECT_EQ(byKey["channel:random"].mentionBadge, "99+");
    EXPECT_FALSE(byKey["channel:news"].unread);
    EXPECT_EQ(byKey["channel:news"].mentionBadge, "3");
    EXPECT_EQ(byKey["channel:lounge"].occupantCount, 2);
    EXPECT_TRUE(byKey["channel:lounge"].connected);
    EXPECT_EQ(byKey["channel:gaming"].occupantCount, 0);
    EXPECT_TRUE(byKey["occupant:lounge:u2"].isBot);
    EXPECT_EQ(byKey["occupant:lounge:u1"].initial, "A");
    // Occupants follow their channel.
    EXPECT_EQ(rows.indexOf(byKey["occupant:lounge:u1"]), rows.indexOf(byKey["channel:lounge"]) + 1);
}

TEST(ChannelTree, TheActiveVoiceRoomIsNotMarkedConnected)
{
    ChannelTreeInput input;
    input.channels = {channel("lounge", 0, {}, "voice")};
    input.activeChannelId = "lounge";
    input.voiceChannelId = "lounge";
    EXPECT_FALSE(buildChannelTree(input, plainOrder).at(0).connected);
}

} // namespace
