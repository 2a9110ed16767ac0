// Where a popout goes beside its anchor, and when a nickname is worth a chip.

#include "views/profile/ProfileText.h"

#include <gtest/gtest.h>

using parlino::views::popoutPosition;
using parlino::views::showsNickname;

TEST(ProfileTextTest, APopoutGoesRightWhenItFitsElseLeftAndStaysInsideTheWindow)
{
    const QSizeF card(340, 440);
    const QSizeF window(1280, 800);
    struct Case
    {
        QRectF anchor;
        QPointF expected;
    };
    const Case cases[] = {
        // Room on the right: 18 px beside the anchor, raised 24 px.
        {{24, 160, 220, 44}, {262, 136}},
        // At the right edge: to the left of the anchor.
        {{1100, 300, 160, 44}, {1100 - 18 - 340, 276}},
        // Near the top: never above the 16 px margin.
        {{24, 10, 220, 44}, {262, 16}},
        // Near the bottom: lifted so the card ends 16 px above the window's bottom.
        {{24, 760, 220, 30}, {262, 800 - 440 - 16}},
        // Left of an anchor at the far left edge that is also too wide: clamped to the margin.
        {{10, 100, 1200, 44}, {16, 76}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(popoutPosition(c.anchor, card, window), c.expected) << c.anchor.x();
    }
    // A window smaller than the card keeps the card at the margins.
    EXPECT_EQ(popoutPosition({50, 50, 20, 20}, card, {300, 300}), QPointF(16, 16));
}

TEST(ProfileTextTest, ANicknameChipNeedsADifferenceBeyondCaseAndAccents)
{
    struct Case
    {
        std::optional<QString> nickname;
        QString displayName;
        bool shows;
    };
    const Case cases[] = {
        {std::nullopt, "Ada", false},
        {"   ", "Ada", false},
        {"ADA", "Ada", false},
        {"hédy lamarr", "Hedy Lamarr", false},
        {"Amazing Grace", "Grace Hopper", true},
        {"Adam", "Ada", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(showsNickname(c.nickname, c.displayName), c.shows)
            << c.nickname.value_or("<none>").toStdString();
}
