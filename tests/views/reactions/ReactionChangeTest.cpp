// The reaction list the client works out when the service answers none, the built-in emoji,
// and how reactions are named.

#include "actions/ReactionActions.h"
#include "views/reactions/EmojiCatalog.h"
#include "views/reactions/ReactionText.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace parlino;
using actions::applyReactionChange;
using actions::ReactionChange;
using service::ReactionCustomEmoji;
using service::ReactionKey;
using service::ReactionSummary;

namespace {

ReactionSummary unicode(const char* emoji, int count, bool mine)
{
    ReactionSummary entry;
    entry.kind = "unicode";
    entry.unicodeEmoji = QString::fromUtf8(emoji);
    entry.count = count;
    entry.reactedByCurrentUser = mine;
    return entry;
}

ReactionSummary custom(const char* id, const char* name, int count, bool mine)
{
    ReactionSummary entry;
    entry.kind = "custom";
    entry.customEmoji = ReactionCustomEmoji{id, name, QStringLiteral("http://127.0.0.1/e.png")};
    entry.count = count;
    entry.reactedByCurrentUser = mine;
    return entry;
}

struct ChangeCase
{
    const char* name;
    QList<ReactionSummary> before;
    ReactionChange change;
    QList<ReactionSummary> after;
};

void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

const ReactionKey kThumbs = ReactionKey::unicode(QStringLiteral("👍"));
const ReactionKey kParty = ReactionKey::custom(QStringLiteral("e1"));
const ReactionCustomEmoji kPartyEmoji{"e1", "party", "http://127.0.0.1/e.png"};

const ChangeCase kChanges[] = {
    {"AddingToNothingAppendsOneOwnEntry", {}, {kThumbs, false}, {unicode("👍", 1, true)}},
    {"AddingAfterOthersAppendsAtTheEnd",
     {unicode("🎉", 2, false)},
     {kThumbs, false},
     {unicode("🎉", 2, false), unicode("👍", 1, true)}},
    {"AddingToAnotherPersonsEntryCountsOneMore",
     {unicode("👍", 2, false)},
     {kThumbs, false},
     {unicode("👍", 3, true)}},
    {"AddingWhereTheUserAlreadyReactedKeepsTheCount",
     {unicode("👍", 2, true)},
     {kThumbs, false},
     {unicode("👍", 2, true)}},
    {"RemovingTheLastOneDropsTheEntry",
     {unicode("🎉", 1, false), unicode("👍", 1, true)},
     {kThumbs, true},
     {unicode("🎉", 1, false)}},
    {"RemovingOneOfSeveralKeepsTheOthers",
     {unicode("👍", 3, true)},
     {kThumbs, true},
     {unicode("👍", 2, false)}},
    {"RemovingWhatIsNotThereChangesNothing",
     {unicode("🎉", 1, false)},
     {kThumbs, true},
     {unicode("🎉", 1, false)}},
    // The hub told first: the user's reaction is already gone from the list.
    {"RemovingWhereTheUserNoLongerReactedChangesNothing",
     {unicode("👍", 1, false)},
     {kThumbs, true},
     {unicode("👍", 1, false)}},
    {"AddingACustomEmojiTakesTheGivenData",
     {},
     {kParty, false, true, kPartyEmoji},
     {custom("e1", "party", 1, true)}},
    {"AddingToACustomEntryMatchesItsId",
     {custom("e1", "party", 1, false), unicode("👍", 1, false)},
     {kParty, false},
     {custom("e1", "party", 2, true), unicode("👍", 1, false)}},
    {"AUnicodeKeyNeverMatchesACustomEntry",
     {custom("👍", "thumbs", 1, false)},
     {kThumbs, false},
     {custom("👍", "thumbs", 1, false), unicode("👍", 1, true)}},
    {"SomeoneElsesRemovalLeavesTheUsersMark",
     {unicode("👍", 2, true)},
     {kThumbs, true, false},
     {unicode("👍", 1, true)}},
    {"SomeoneElsesLastRemovalDropsTheEntry", {unicode("👍", 1, false)}, {kThumbs, true, false}, {}},
};

class ReactionChangeTest : public testing::TestWithParam<ChangeCase>
{
};

TEST_P(ReactionChangeTest, GivesTheListTheServiceWouldHave)
{
    const ChangeCase& c = GetParam();
    EXPECT_EQ(applyReactionChange(c.before, c.change), c.after);
}

std::string changeName(const testing::TestParamInfo<ChangeCase>& change)
{
    return change.param.name;
}

INSTANTIATE_TEST_SUITE_P(Changes, ReactionChangeTest, testing::ValuesIn(kChanges), changeName);

TEST(EmojiCatalogTest, TheBuiltInEmojiAreTheFortyEightSingleCodePointsInOrder)
{
    const char* const rows[] = {
        "😀 😁 😂 🤣 😅 😊 😍 😘",
        "😎 🤩 😏 🤔 😴 😭 😡 🥳",
        "🎉 ✨ 🔥 💯 👍 👎 🙏 👏",
        "💖 💙 💚 💜 🤍 💔 👀 🫡",
        "🤝 ✅ ❌ ⚡ 🌈 ☕ 🍯 🎮",
        "🧠 🚀 🫶 🤯 😬 😄 😷 🤖",
    };
    QStringList expected;
    for (const char* row : rows)
        expected += QString::fromUtf8(row).split(u' ');
    const QStringList emoji = views::builtInEmoji();
    EXPECT_EQ(emoji, expected);
    ASSERT_EQ(emoji.size(), 48);
    for (const QString& text : emoji) {
        const QList<uint> codePoints = text.toUcs4();
        ASSERT_EQ(codePoints.size(), 1) << text.toStdString();
        EXPECT_NE(codePoints[0], 0xFE0Fu);
    }
    EXPECT_EQ(emoji.first().toUcs4().first(), 0x1F600u);
    EXPECT_EQ(emoji.last().toUcs4().first(), 0x1F916u);
}

TEST(ReactionTextTest, LabelsNameTheEmojiAndFallBack)
{
    EXPECT_EQ(views::reactionLabel(unicode("👍", 2, false)), "👍");
    EXPECT_EQ(views::reactionLabel(custom("e1", "party", 1, false)), "party");
    EXPECT_EQ(views::reactionLabel(custom("e1", "", 1, false)), "emoji");
    ReactionSummary bare;
    bare.kind = "custom";
    EXPECT_EQ(views::reactionLabel(bare), "emoji");
    EXPECT_EQ(views::reactionPillName(unicode("👍", 2, false)), "👍 ile tepki verildi, 2 kişi");
    EXPECT_EQ(views::reactionDetailsButtonName(custom("e1", "party", 1, false)),
              "party tepkisini görüntüle");
    // A label that looks like a placeholder is shown as written.
    EXPECT_EQ(views::reactionPillName(unicode("%2", 3, false)), "%2 ile tepki verildi, 3 kişi");
}

} // namespace
