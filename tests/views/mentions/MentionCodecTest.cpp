#include "views/mentions/MentionCodec.h"

#include "I18nTestEnvironment.h"
#include "MentionFixture.h"

#include <gtest/gtest.h>

using namespace parlino;
using namespace parlino::views;

namespace {

const QString kAna = QStringLiteral("0b9c3f7e-5a41-4d2e-9c61-7a2f0e8d1b11");
const QString kBora = QStringLiteral("1c8d4e6f-7b52-4e3f-8d72-8b3f1f9e2c22");
const QString kMe = QStringLiteral("2d7e5f80-8c63-4f40-9e83-9c4020af3d33");
const QString kMods = QStringLiteral("3e6f6091-9d74-4051-8f94-ad5131b04e44");
const QString kEveryone = QStringLiteral("4f7071a2-ae85-4162-90a5-be6242c15f55");

MentionDirectory directory()
{
    service::Member ana = test::mentionMember(kAna, "ana", "Ana Yılmaz", QStringLiteral("Ana"));
    ana.roleIds = {kMods};
    service::Role everyone = test::mentionRole(kEveryone, "everyone", 0);
    everyone.isSystemDefault = true;
    return MentionDirectory(
        {ana, test::mentionMember(kBora, "bora", "Bora"),
         test::mentionMember(kMe, "me", "Me Myself")},
        {test::mentionRole(kMods, "Moderators", 5, QStringLiteral("#E67E22")), everyone});
}

class MentionCodecTest : public ::testing::Test
{
protected:
    test::DisplayLanguageScope m_language{QStringLiteral("en"), std::nullopt};
};

TEST_F(MentionCodecTest, AUserTokenDecodesToItsLabelAndEncodesBackUnchanged)
{
    const QString content = "Hi <@" + kAna + ">!";
    const EditableText edited = decodeForEditing(content, directory());
    EXPECT_EQ(edited.value, "Hi @Ana!");
    ASSERT_EQ(edited.ranges.size(), 1);
    EXPECT_EQ(edited.ranges[0], (MentionRange{kAna, MentionType::User, "Ana", 3, 7}));
    EXPECT_EQ(encodeMentions(edited.value, edited.ranges), content);
}

TEST_F(MentionCodecTest, TokensWithAnIdOfAnotherLengthStayText)
{
    const QString shortId = kAna.left(35);
    const QString content = "<@" + shortId + "> and <@&" + kAna + "x>";
    EXPECT_EQ(decodeForEditing(content, directory()).value, content);
    EXPECT_TRUE(decodeForEditing(content, directory()).ranges.isEmpty());
}

TEST_F(MentionCodecTest, DisplaySegmentsCarryLabelsColoursAndFallbacks)
{
    const QString unknown = QStringLiteral("99999999-9999-4999-8999-999999999999");
    const QList<MentionSegment> segments = decodeForDisplay(
        "<@&" + kMods + "> ping <@" + kAna + "> <@" + unknown + "><@&" + unknown + ">",
        directory());
    ASSERT_EQ(segments.size(), 6);
    EXPECT_EQ(segments[0].label, "Moderators");
    EXPECT_EQ(segments[0].colorHex, QString("#E67E22"));
    EXPECT_EQ(segments[1].text, " ping ");
    // A member's colour is their top coloured role's.
    EXPECT_EQ(segments[2].label, "Ana");
    EXPECT_EQ(segments[2].colorHex, QString("#E67E22"));
    EXPECT_EQ(segments[4].label, "mention");
    EXPECT_EQ(segments[4].colorHex, std::nullopt);
    EXPECT_EQ(segments[5].label, "role");
    EXPECT_EQ(segments[5].mentionType, MentionType::Role);
}

TEST_F(MentionCodecTest, AnEditInsideAMentionLeavesItsTextPlain)
{
    const EditableText edited =
        decodeForEditing("Hi <@" + kAna + "> and <@" + kBora + ">", directory());
    ASSERT_EQ(edited.value, "Hi @Ana and @Bora");
    // One letter of "@Ana" deleted: that mention goes, the one after it moves.
    const QString after = "Hi @An and @Bora";
    const QList<MentionRange> kept = keepRanges(edited.value, after, edited.ranges);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].id, kBora);
    EXPECT_EQ(after.mid(kept[0].start, kept[0].end - kept[0].start), "@Bora");
    EXPECT_EQ(encodeMentions(after, kept), "Hi @An and <@" + kBora + ">");

    // Typing before a mention shifts it; typing right after it keeps it.
    EXPECT_EQ(keepRanges(edited.value, "Oh " + edited.value, edited.ranges).first().start, 6);
    EXPECT_EQ(keepRanges(edited.value, "Hi @Ana! and @Bora", edited.ranges).size(), 2);
    EXPECT_EQ(keepRanges(edited.value, edited.value, edited.ranges), edited.ranges);
}

TEST_F(MentionCodecTest, EncodingSkipsRangesThatOverlapOrRunPastTheText)
{
    const QList<MentionRange> ranges{{kBora, MentionType::User, "Bora", 6, 11},
                                     {kAna, MentionType::User, "Ana", 0, 4},
                                     {kMods, MentionType::Role, "Mods", 2, 5},
                                     {kAna, MentionType::User, "Ana", 9, 40}};
    EXPECT_EQ(encodeMentions("@Ana, @Bora", ranges), "<@" + kAna + ">, <@" + kBora + ">");
}

TEST_F(MentionCodecTest, TheTriggerNeedsAnAtAfterSpaceOrBracket)
{
    struct Case
    {
        QString text;
        std::optional<qsizetype> caret;
        std::optional<MentionTrigger> expected;
    };
    const QList<Case> cases{
        {"x@an", 4, std::nullopt},
        {"(@an", 4, MentionTrigger{1, "an"}},
        {"@", 1, MentionTrigger{0, ""}},
        {"hello @bo there", 9, MentionTrigger{6, "bo"}},
        {"hello @bo there", 15, std::nullopt},
        {"a @b@c", 6, std::nullopt},
        {"line\n@x", 7, MentionTrigger{5, "x"}},
        {"@an", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mentionTrigger(c.text, c.caret), c.expected) << c.text.toStdString();
}

TEST_F(MentionCodecTest, AnEmptyQueryListsRolesOnly)
{
    QList<service::Role> roles;
    for (int i = 0; i < 10; ++i)
        roles.append(test::mentionRole(QStringLiteral("%1").arg(i).repeated(36).left(36),
                                       QString("R%1").arg(i), i));
    const MentionSuggestions all = mentionSuggestions(
        "", MentionDirectory(directory().members(), roles), kMe, i18n::Language::En);
    EXPECT_TRUE(all.users.isEmpty());
    ASSERT_EQ(all.roles.size(), 8);
    EXPECT_EQ(all.roles.first().label, "R9") << "highest position first";
    EXPECT_EQ(all.roles.first().secondaryLabel, "Role");
    // With a query at most five roles.
    EXPECT_EQ(
        mentionSuggestions("r", MentionDirectory({}, roles), kMe, i18n::Language::En).roles.size(),
        5);
}

TEST_F(MentionCodecTest, UserSuggestionsMatchAnyNameButNeverTheUserThemselves)
{
    MentionDirectory people({test::mentionMember(kAna, "zed", "Ana"),
                             test::mentionMember(kBora, "ana_b", "Bora"),
                             test::mentionMember(kMe, "anakin", "Me")},
                            {});
    const MentionSuggestions found = mentionSuggestions("an", people, kMe, i18n::Language::En);
    ASSERT_EQ(found.users.size(), 2);
    EXPECT_EQ(found.users[0].label, "Ana");
    EXPECT_EQ(found.users[0].secondaryLabel, "@zed");
    EXPECT_EQ(found.users[1].label, "Bora");
    EXPECT_EQ(found.flat().first().type, MentionType::User);

    service::Member quiet = test::mentionMember(kBora, "anon", "Anon");
    quiet.mentionsEnabled = false;
    EXPECT_TRUE(
        mentionSuggestions("an", MentionDirectory({quiet}, {}), kMe, i18n::Language::En).isEmpty());
}

TEST_F(MentionCodecTest, TurkishCaseRulesDecideWhatMatches)
{
    MentionDirectory people(
        {test::mentionMember(kAna, "u1", "ılgın"), test::mentionMember(kBora, "u2", "irem")}, {});
    const MentionSuggestions turkish = mentionSuggestions("I", people, kMe, i18n::Language::Tr);
    ASSERT_EQ(turkish.users.size(), 1);
    EXPECT_EQ(turkish.users[0].label, "ılgın");
    const MentionSuggestions english = mentionSuggestions("I", people, kMe, i18n::Language::En);
    ASSERT_EQ(english.users.size(), 1);
    EXPECT_EQ(english.users[0].label, "irem");
}

TEST_F(MentionCodecTest, ApplyingASuggestionReplacesTheTriggerAndShiftsLaterMentions)
{
    const EditableText edited = decodeForEditing("hey @bo, <@" + kAna + ">", directory());
    ASSERT_EQ(edited.value, "hey @bo, @Ana");
    const auto trigger = mentionTrigger(edited.value, 7);
    ASSERT_TRUE(trigger);
    const MentionSuggestion bora{kBora, MentionType::User, "Bora", "@bora", {}, {}, {}};
    const AppliedMention applied = applyMention(edited, *trigger, 7, bora);
    EXPECT_EQ(applied.text.value, "hey @Bora , @Ana");
    EXPECT_EQ(applied.caret, 10);
    ASSERT_EQ(applied.text.ranges.size(), 2);
    EXPECT_EQ(applied.text.ranges[0], (MentionRange{kBora, MentionType::User, "Bora", 4, 9}));
    EXPECT_EQ(applied.text.ranges[1].start, 12);
    EXPECT_EQ(encodeMentions(applied.text.value, applied.text.ranges),
              "hey <@" + kBora + "> , <@" + kAna + ">");
}

} // namespace

TEST_F(MentionCodecTest, ASnippetLineIsOneLineAndNeverEndsInHalfACharacter)
{
    EXPECT_EQ(snippetLine("  two\n\tlines  ", 72), "two lines");
    const QString smile = QString::fromUtf8("\U0001F600");
    EXPECT_EQ(snippetLine(QString(71, 'a') + smile + "b", 72), QString(71, 'a'));
    EXPECT_EQ(snippetLine(QString(70, 'a') + smile + "b", 72), QString(70, 'a') + smile);
}
