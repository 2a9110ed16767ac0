/*
 * Checks behaviour kept on service records: the screen-share default of a voice join answer, the
 * one-emoji rule of reaction keys and field-by-field equality of channel messages.
 */
#include "service/records/MessageRecords.h"
#include "service/records/VoiceRecords.h"

#include <gtest/gtest.h>

using namespace parlino::service;

// A canShareScreen value that was sent decides alone; when it is absent, sharing is allowed only
// when inChannel is true. The failure text prints -1 for an absent value.
TEST(VoiceJoinAnswerTest, ScreenShareDefaultDependsOnTheRoom)
{
    struct Case
    {
        std::optional<bool> sent;
        bool inChannel;
        bool allowed;
    };
    const Case cases[] = {
        {std::nullopt, true, true}, {std::nullopt, false, false}, {true, false, true},
        {false, true, false},       {true, true, true},           {false, false, false},
    };
    for (const Case& c : cases) {
        VoiceJoinAnswer answer;
        answer.canShareScreen = c.sent;
        EXPECT_EQ(answer.screenShareAllowed(c.inChannel), c.allowed)
            << "sent " << (c.sent ? int(*c.sent) : -1) << " in channel " << c.inChannel;
    }
}

// A key is valid only with exactly one of custom id and unicode text; none or both are invalid,
// and a custom key writes only customEmojiId.
TEST(ReactionKeyTest, NamesExactlyOneEmoji)
{
    EXPECT_TRUE(ReactionKey::custom("e1").isValid());
    EXPECT_TRUE(ReactionKey::unicode("x").isValid());
    EXPECT_FALSE(ReactionKey{}.isValid());
    EXPECT_FALSE((ReactionKey{QString("e1"), QString("x")}.isValid()));
    EXPECT_EQ(ReactionKey::custom("e1").toJson(), (QJsonObject{{"customEmojiId", "e1"}}));
}

// Setting replyTo to an empty preview still breaks equality, so whether an optional field is
// present counts.
TEST(ChannelMessageTest, ComparesEveryField)
{
    ChannelMessage a = ChannelMessage::fromJson(QJsonObject{{"id", "m1"}, {"channelId", "c1"}});
    ChannelMessage b = a;
    EXPECT_EQ(a, b);
    b.replyTo = ReplyPreview{};
    EXPECT_NE(a, b);
    b = a;
    b.channelId = "c2";
    EXPECT_NE(a, b);
}
