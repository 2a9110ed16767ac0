#include "views/composer/SlashCommands.h"

#include <gtest/gtest.h>

using namespace parlino;
namespace slash = parlino::views::slash;

namespace {

service::SlashCommand command(const QString& id, const QString& name, const QString& bot,
                              const QString& description = {},
                              QList<service::SlashCommandOption> options = {})
{
    service::SlashCommand c;
    c.id = id;
    c.name = name;
    c.botDisplayName = bot;
    c.description = description;
    c.options = options;
    return c;
}

QStringList ids(const QList<service::SlashCommand>& commands)
{
    QStringList out;
    for (const auto& c : commands)
        out << c.id;
    return out;
}

const QList<service::SlashCommand> kCommands{
    command("roll-a", "roll", "Dice Bot", "Roll a die"),
    command("roll-b", "roll", "Lucky Dice", "Roll dice"),
    command("poll", "poll", "Vote Bot", "Start a vote"),
    command("report", "report", "Mod Bot", "Tell the moderators"),
    command("echo", "echo", "Dice Bot", "Repeat text"),
    command("spot", "spot", "Pointer", "Point at something"),
    command("help", "help", "Helper", "What can I do?"),
    command("ping", "ping", "Helper", "Are you there?"),
    command("stats", "stats", "Helper", "Numbers"),
    command("zap", "zap", "Helper", "Zap"),
};

} // namespace

TEST(SlashCommands, ParsesNameAndArguments)
{
    struct Case
    {
        QString text;
        bool command;
        QString name;
        QString args;
    } const cases[] = {
        {"/roll 2d6", true, "roll", "2d6"},
        {"  /ROLL   2d6  ", true, "roll", "2d6"},
        {"/", true, "", ""},
        {"hello /roll", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(slash::isCommandText(c.text), c.command) << c.text.toStdString();
        const auto parsed = slash::parse(c.text);
        EXPECT_EQ(parsed.name, c.name) << c.text.toStdString();
        EXPECT_EQ(parsed.rawArguments, c.args) << c.text.toStdString();
    }
}

TEST(SlashCommands, TheTriggerCoversOnlyTheCommandWord)
{
    EXPECT_EQ(slash::trigger("/ro", 3)->query, "ro");
    EXPECT_EQ(slash::trigger("/ro", 1)->query, "");
    EXPECT_FALSE(slash::trigger("/ro", 0));
    EXPECT_FALSE(slash::trigger("/roll 2d6", 7));
    EXPECT_EQ(slash::trigger("  /po", 5)->query, "po");
    EXPECT_EQ(slash::trigger("/PoLL x", 3)->query, "po");
}

TEST(SlashCommands, SuggestionsPutNamesStartingWithTheQueryFirstAndStopAtEight)
{
    const auto language = i18n::Language::En;
    // A lone "/" lists every command, at most eight.
    EXPECT_EQ(slash::suggestions("", kCommands, language).size(), 8);
    // "po" is in the names poll and report and in spot's description ("Point"): names that start
    // with it come first, then by name.
    EXPECT_EQ(ids(slash::suggestions("po", kCommands, language)),
              (QStringList{"poll", "report", "spot"}));
    // A bot's name matches too; same names order by bot.
    EXPECT_EQ(ids(slash::suggestions("dice", kCommands, language)),
              (QStringList{"echo", "roll-a", "roll-b"}));
}

TEST(SlashCommands, ASharedNameNeedsAPick)
{
    const auto ambiguous = slash::resolve("/roll 2d6", std::nullopt, kCommands);
    EXPECT_FALSE(ambiguous.command);
    EXPECT_TRUE(ambiguous.ambiguous);

    const auto picked = slash::resolve("/roll 2d6", QString("roll-b"), kCommands);
    ASSERT_TRUE(picked.command);
    EXPECT_EQ(picked.command->id, "roll-b");

    // A pick whose name is no longer typed does not count.
    const auto renamed = slash::resolve("/poll x", QString("roll-b"), kCommands);
    ASSERT_TRUE(renamed.command);
    EXPECT_EQ(renamed.command->id, "poll");

    EXPECT_FALSE(slash::resolve("/nothing", std::nullopt, kCommands).command);
    EXPECT_FALSE(slash::resolve("/nothing", std::nullopt, kCommands).ambiguous);
}

TEST(SlashCommands, SyntaxLineMarksRequiredAndOptionalOptions)
{
    EXPECT_EQ(slash::syntaxLine(command("r", "roll", "b", "", {{"dice", true}, {"sides", false}})),
              "/roll <dice> [sides]");
    EXPECT_EQ(slash::syntaxLine(command("h", "help", "b")), "/help");
}

TEST(SlashCommands, ApplyingWritesTheNameAndPlacesTheCaret)
{
    const auto roll = command("r", "roll", "b");
    struct Case
    {
        QString text;
        qsizetype caret;
        QString after;
        qsizetype caretAfter;
    } const cases[] = {
        {"/ro", 3, "/roll ", 6},
        {"/ro 2d6", 3, "/roll 2d6", 6},
        {"/rox", 2, "/roll ", 6},
        {"  /r", 4, "  /roll ", 8},
    };
    for (const Case& c : cases) {
        const auto trigger = slash::trigger(c.text, c.caret);
        ASSERT_TRUE(trigger) << c.text.toStdString();
        const auto applied = slash::apply(c.text, *trigger, roll);
        EXPECT_EQ(applied.text, c.after) << c.text.toStdString();
        EXPECT_EQ(applied.caret, c.caretAfter) << c.text.toStdString();
    }
}
