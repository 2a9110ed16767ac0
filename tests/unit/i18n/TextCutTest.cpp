// Cutting preview texts: at most the asked number of UTF-16 units, never half a character
// outside the basic plane.

#include "i18n/TextCut.h"

#include <gtest/gtest.h>

using parlino::i18n::leftWhole;
using parlino::i18n::shortened;

namespace {

const QString kSmile = QString::fromUtf8("\U0001F600"); // two units

} // namespace

TEST(TextCutTest, LeftWholeKeepsSurrogatePairsTogether)
{
    struct Case
    {
        const char* name;
        QString text;
        qsizetype count;
        QString expected;
    };
    const Case cases[] = {
        {"short text stays", "abc", 5, "abc"},
        {"exact length stays", "abc", 3, "abc"},
        {"plain cut", "abcdef", 4, "abcd"},
        {"nothing asked", "abc", 0, ""},
        {"negative asked", "abc", -2, ""},
        {"pair after the cut stays out", "ab" + kSmile, 2, "ab"},
        {"pair across the cut goes whole", "ab" + kSmile + "c", 3, "ab"},
        {"pair before the cut stays", "ab" + kSmile + "c", 4, "ab" + kSmile},
        {"pair alone across the cut", kSmile, 1, ""},
        {"lone high half at the end is kept", "ab" + QString(QChar(0xD83D)), 3,
         "ab" + QString(QChar(0xD83D))},
        {"lone high half before plain text is kept", "ab" + QString(QChar(0xD83D)) + "c", 3,
         "ab" + QString(QChar(0xD83D))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(leftWhole(c.text, c.count), c.expected) << c.name;
}

TEST(TextCutTest, ShortenedCutsOnlyPastTheLimit)
{
    const QString dots = QStringLiteral("...");
    EXPECT_EQ(shortened(QString(180, 'x'), 180, 177, dots), QString(180, 'x'));
    EXPECT_EQ(shortened(QString(181, 'x'), 180, 177, dots), QString(177, 'x') + dots);
    EXPECT_EQ(shortened(QString(161, 'y'), 160, 157, dots), QString(157, 'y') + dots);
    // A smile across unit 177 is left out whole rather than split.
    const QString across = QString(176, 'x') + kSmile + QString(20, 'z');
    EXPECT_EQ(shortened(across, 180, 177, dots), QString(176, 'x') + dots);
    const QString within = QString(175, 'x') + kSmile + QString(20, 'z');
    EXPECT_EQ(shortened(within, 180, 177, dots), QString(175, 'x') + kSmile + dots);
    // A pair counts two units towards the limit, as the dictionaries' lengths do.
    const QString exactly = QString(178, 'x') + kSmile;
    EXPECT_EQ(shortened(exactly, 180, 177, dots), exactly);
}
