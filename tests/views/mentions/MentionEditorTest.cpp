// The mention editor as the composer and the edit mode drive it: keys, suggestions, applying,
// replacing the text, and what member, role and server changes do to the text being edited.

#include "views/mentions/MentionEditor.h"

#include "I18nTestEnvironment.h"
#include "MentionFixture.h"
#include "state/AppState.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace parlino;
using namespace parlino::test;
using parlino::views::EditableText;
using parlino::views::MentionEditor;
using parlino::views::MentionRange;
using parlino::views::MentionSuggestionModel;
using parlino::views::MentionType;

namespace {

QStringList labels(const QAbstractItemModel& model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row, 0), MentionSuggestionModel::LabelRole).toString();
    return out;
}

struct Key
{
    int key;
    int modifiers = Qt::NoModifier;
};

struct KeyCase
{
    const char* name;
    QString text;
    int caret;
    QList<Key> keys;
    bool actions = true; // whether submit and cancel actions are given
    // After the keys:
    QList<bool> consumed;
    int highlight;
    bool open;
    QString value;
    int submits = 0;
    int cancels = 0;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

// "hi @an" lists Ana and Andy (users), then Announcers (role).
const KeyCase kKeyCases[] = {
    {"DownMovesTheHighlight", "hi @an", 6, {{Qt::Key_Down}}, true, {true}, 1, true, "hi @an"},
    {"UpWrapsToTheLast", "hi @an", 6, {{Qt::Key_Up}}, true, {true}, 2, true, "hi @an"},
    {"DownWrapsToTheFirst",
     "hi @an",
     6,
     {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}},
     true,
     {true, true, true},
     0,
     true,
     "hi @an"},
    {"EnterAppliesTheHighlighted",
     "hi @an",
     6,
     {{Qt::Key_Down}, {Qt::Key_Return}},
     true,
     {true, true},
     0,
     false,
     "hi @Andy "},
    {"TabApplies", "hi @an", 6, {{Qt::Key_Tab}}, true, {true}, 0, false, "hi @Ana "},
    {"KeypadEnterApplies",
     "hi @an",
     6,
     {{Qt::Key_Enter, Qt::KeypadModifier}},
     true,
     {true},
     0,
     false,
     "hi @Ana "},
    {"EscapeHidesAndCancels",
     "hi @an",
     6,
     {{Qt::Key_Down}, {Qt::Key_Escape}},
     true,
     {true, true},
     0,
     false,
     "hi @an",
     0,
     1},
    {"EscapeHidesWithoutACancelAction",
     "hi @an",
     6,
     {{Qt::Key_Escape}},
     false,
     {true},
     0,
     false,
     "hi @an"},
    {"EnterSubmitsWithNoSuggestions",
     "hello",
     5,
     {{Qt::Key_Return}},
     true,
     {true},
     0,
     false,
     "hello",
     1},
    {"EnterAfterEscapeSubmits",
     "hi @an",
     6,
     {{Qt::Key_Escape}, {Qt::Key_Return}},
     true,
     {true, true},
     0,
     false,
     "hi @an",
     1,
     1},
    {"ShiftEnterIsTheInputsLineBreak",
     "hello",
     5,
     {{Qt::Key_Return, Qt::ShiftModifier}},
     true,
     {false},
     0,
     false,
     "hello"},
    {"EscapeCancelsWithNoSuggestions",
     "hello",
     5,
     {{Qt::Key_Escape}},
     true,
     {true},
     0,
     false,
     "hello",
     0,
     1},
    {"ArrowsAreTheInputsWithNoSuggestions",
     "hello",
     5,
     {{Qt::Key_Down}, {Qt::Key_Up}},
     true,
     {false, false},
     0,
     false,
     "hello"},
    {"NoActionsLeaveEnterAndEscapeToTheInput",
     "hello",
     5,
     {{Qt::Key_Return}, {Qt::Key_Escape}},
     false,
     {false, false},
     0,
     false,
     "hello"},
    {"OtherKeysAreTheInputs",
     "hi @an",
     6,
     {{Qt::Key_A}, {Qt::Key_Left}},
     true,
     {false, false},
     0,
     true,
     "hi @an"},
};

class EditorKeys : public MentionFixture, public testing::WithParamInterface<KeyCase>
{
};

TEST_P(EditorKeys, FollowTheTable)
{
    const KeyCase& c = GetParam();
    MentionEditor editor(app->views());
    editor.setHasSubmit(c.actions);
    editor.setHasCancel(c.actions);
    QSignalSpy submits(&editor, &MentionEditor::submitRequested);
    QSignalSpy cancels(&editor, &MentionEditor::cancelRequested);
    editor.change(c.text, c.caret);
    QList<bool> consumed;
    for (const Key& key : c.keys)
        consumed << editor.handleKey(key.key, key.modifiers);
    EXPECT_EQ(consumed, c.consumed);
    EXPECT_EQ(editor.highlightedIndex(), c.highlight);
    EXPECT_EQ(editor.suggestionsOpen(), c.open);
    EXPECT_EQ(editor.value(), c.value);
    EXPECT_EQ(submits.count(), c.submits);
    EXPECT_EQ(cancels.count(), c.cancels);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditorKeys, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& param) {
                             return std::string(param.param.name);
                         });

class MentionEditorTest : public MentionFixture
{
};

TEST_F(MentionEditorTest, SuggestionsListUsersThenRolesForTheQueryBeforeTheCaret)
{
    MentionEditor editor(app->views());
    editor.change("hi @an", 6);
    ASSERT_TRUE(editor.suggestionsOpen());
    EXPECT_EQ(labels(*editor.suggestions()), QStringList({"Ana", "Andy", "Announcers"}));
    const QAbstractItemModel& model = *editor.suggestions();
    EXPECT_EQ(model.data(model.index(0, 0), MentionSuggestionModel::SectionRole), "Users");
    EXPECT_EQ(model.data(model.index(2, 0), MentionSuggestionModel::SectionRole), "Roles");
    EXPECT_EQ(model.data(model.index(2, 0), MentionSuggestionModel::TypeRole), "role");
    EXPECT_EQ(model.data(model.index(0, 0), MentionSuggestionModel::ColorHexRole), "#e67e22");
    EXPECT_TRUE(model.data(model.index(0, 0), MentionSuggestionModel::HighlightedRole).toBool());

    // The user never suggests themselves; "@" alone lists roles only; no "@" lists nothing.
    editor.change("hi @m", 5);
    EXPECT_FALSE(editor.suggestionsOpen());
    editor.change("@", 1);
    EXPECT_EQ(labels(*editor.suggestions()), QStringList({"Announcers", "Staff"}));
    editor.change("x@an", 4);
    EXPECT_FALSE(editor.suggestionsOpen());
    EXPECT_EQ(editor.suggestions()->rowCount(), 0);
}

TEST_F(MentionEditorTest, EscapeHidesTheListUntilTheCaretMovesOrTheTextChanges)
{
    MentionEditor editor(app->views());
    editor.change("hi @an", 6);
    ASSERT_TRUE(editor.handleKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(editor.suggestionsOpen());
    editor.select(6);
    EXPECT_FALSE(editor.suggestionsOpen()) << "the caret did not move";
    editor.select(5);
    EXPECT_TRUE(editor.suggestionsOpen());
    EXPECT_EQ(labels(*editor.suggestions()), QStringList({"Ana", "Andy", "Announcers"}));

    ASSERT_TRUE(editor.handleKey(Qt::Key_Escape, Qt::NoModifier));
    editor.change("hi @and", 7);
    EXPECT_TRUE(editor.suggestionsOpen());
    EXPECT_EQ(labels(*editor.suggestions()), QStringList{"Andy"});
}

TEST_F(MentionEditorTest, TheHighlightIsClampedWhenTheListShrinks)
{
    MentionEditor editor(app->views());
    QSignalSpy changes(&editor, &MentionEditor::suggestionsChanged);
    editor.change("@an", 3);
    editor.handleKey(Qt::Key_Up, Qt::NoModifier);
    ASSERT_EQ(editor.highlightedIndex(), 2);
    editor.change("@and", 4);
    EXPECT_EQ(editor.highlightedIndex(), 0);
    EXPECT_TRUE(
        editor.suggestions()
            ->data(editor.suggestions()->index(0, 0), MentionSuggestionModel::HighlightedRole)
            .toBool());
    EXPECT_GT(changes.count(), 0);
}

TEST_F(MentionEditorTest, ApplyingPutsTheCaretAfterTheSpaceAndTellsTheInput)
{
    MentionEditor editor(app->views());
    QSignalSpy replaced(&editor, &MentionEditor::textReplaced);
    editor.change("hey @an and more", 7);
    editor.applySuggestion(1);
    EXPECT_EQ(editor.value(), "hey @Andy  and more");
    EXPECT_EQ(editor.caret(), 10);
    EXPECT_EQ(editor.encodedValue(), "hey <@" + kAndy + ">  and more");
    EXPECT_FALSE(editor.suggestionsOpen());
    ASSERT_EQ(replaced.count(), 1);
    EXPECT_EQ(replaced.at(0).at(0).toString(), editor.value());
    EXPECT_EQ(replaced.at(0).at(1).toInt(), 10);

    // A row that is not listed, or no trigger before the caret, changes nothing.
    editor.applySuggestion(0);
    editor.applySuggestion(-1);
    EXPECT_EQ(replaced.count(), 1);
}

TEST_F(MentionEditorTest, DeletingALetterOfAMentionLeavesItsRestAsText)
{
    MentionEditor editor(app->views());
    editor.setInitialContent("Hi <@" + kAna + ">!");
    ASSERT_EQ(editor.value(), "Hi @Ana!");
    ASSERT_EQ(editor.caret(), 8);
    editor.change("Hi @An!", 6);
    EXPECT_EQ(editor.encodedValue(), "Hi @An!");
    EXPECT_TRUE(editor.editable().ranges.isEmpty());
}

TEST_F(MentionEditorTest, SetValueKeepsSurvivingMentionsAndResetDecodesTheInitialContent)
{
    MentionEditor editor(app->views());
    QSignalSpy replaced(&editor, &MentionEditor::textReplaced);
    editor.setInitialContent("<@&" + kAnnouncers + "> hello");
    ASSERT_EQ(editor.value(), "@Announcers hello");
    editor.setValue("@Announcers hello there", 23);
    EXPECT_EQ(editor.encodedValue(), "<@&" + kAnnouncers + "> hello there");
    EXPECT_EQ(editor.caret(), 23);

    editor.change("@an", 3);
    editor.handleKey(Qt::Key_Down, Qt::NoModifier);
    editor.reset();
    EXPECT_EQ(editor.value(), "@Announcers hello");
    EXPECT_EQ(editor.caret(), 17);
    EXPECT_EQ(editor.highlightedIndex(), 0);
    EXPECT_EQ(replaced.last().at(0).toString(), "@Announcers hello");

    editor.resetTo("<@" + kAna + "> again");
    EXPECT_EQ(editor.value(), "@Ana again");
    EXPECT_EQ(editor.initialContent(), "<@&" + kAnnouncers + "> hello");
}

TEST_F(MentionEditorTest, MemberAndRoleUpdatesLeaveTheTextBeingEditedAlone)
{
    MentionEditor editor(app->views());
    editor.setInitialContent("Hi <@" + kAna + "> and <@&" + kStaff + ">");
    editor.change("Hi @Ana and @Staff, typing", 26);
    const EditableText before = editor.editable();
    QSignalSpy replaced(&editor, &MentionEditor::textReplaced);
    QSignalSpy values(&editor, &MentionEditor::valueChanged);

    servers().updateMemberStatus(kAna, "idle");
    state::ProfilePatch patch;
    patch.displayName = QStringLiteral("Ana Renamed");
    servers().updateMemberProfile(kAna, patch);
    servers().setRoles("s1", {mentionRole(kStaff, "Crew", 3)});

    EXPECT_EQ(editor.editable(), before);
    EXPECT_EQ(replaced.count(), 0);
    EXPECT_EQ(values.count(), 0);
    // The list reads the new lists.
    editor.change("Hi @Ana and @Staff, typing @cr", 30);
    EXPECT_EQ(labels(*editor.suggestions()), QStringList{"Crew"});
}

TEST_F(MentionEditorTest, AnotherServerDecodesTheInitialContentAgain)
{
    service::Member anaThere = mentionMember(kAna, "ana", "Ana Yilmaz", QStringLiteral("Ani"));
    servers().setMembers("s2", {anaThere});
    MentionEditor editor(app->views());
    editor.setInitialContent("to <@" + kAna + ">");
    editor.change("to @Ana plus typing", 19);
    QSignalSpy replaced(&editor, &MentionEditor::textReplaced);

    servers().setActiveServer(QStringLiteral("s2"));
    EXPECT_EQ(editor.value(), "to @Ani");
    EXPECT_EQ(editor.editable().ranges,
              (QList<MentionRange>{{kAna, MentionType::User, "Ani", 3, 7}}));
    EXPECT_EQ(replaced.count(), 1);

    servers().setActiveServer(std::nullopt);
    EXPECT_EQ(editor.value(), "to @mention");
    EXPECT_EQ(editor.encodedValue(), "to <@" + kAna + ">");
}

TEST_F(MentionEditorTest, ACallerInCppReplacesTextAndRangesTogether)
{
    MentionEditor editor(app->views());
    QSignalSpy replaced(&editor, &MentionEditor::textReplaced);
    editor.setEditable({"/roll @Ana", {{kAna, MentionType::User, "Ana", 6, 10}}}, 5);
    EXPECT_EQ(editor.encodedValue(), "/roll <@" + kAna + ">");
    EXPECT_EQ(editor.caretPosition(), 5);
    ASSERT_EQ(replaced.count(), 1);
    EXPECT_EQ(replaced.at(0).at(1).toInt(), 5);
    editor.setEditable({"end", {}});
    EXPECT_EQ(editor.caret(), 3);
}

TEST(MentionEditorAlone, WorksWithoutAnInterfaceUsingTheFallbackLabels)
{
    DisplayLanguageScope english(QStringLiteral("en"), std::nullopt);
    MentionEditor editor;
    editor.setInitialContent(QStringLiteral("<@0b9c3f7e-5a41-4d2e-9c61-7a2f0e8d1b11> hi"));
    EXPECT_EQ(editor.value(), "@mention hi");
    editor.change("@", 1);
    EXPECT_FALSE(editor.suggestionsOpen());
    editor.change("-", -1);
    EXPECT_EQ(editor.caret(), -1);
}

} // namespace
