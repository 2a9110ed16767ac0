#include "views/navigation/NavText.h"

#include <gtest/gtest.h>

using namespace parlino::views;
using parlino::service::InvitePreview;

namespace {

TEST(ServerInitials, TakeTheFirstTwoWordsSplitAtSingleSpaces)
{
    const struct
    {
        const char* name;
        const char* initials;
    } cases[] = {
        {"Parlino Lounge", "PL"},
        {"retro computing club", "RC"},
        {"solo", "S"},
        {"", ""},
        // Empty words between double spaces give nothing.
        {"deep  circuit", "DC"},
        {" leading space", "LS"},
        {"çay ocağı", "ÇO"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serverInitials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials))
            << c.name;
}

TEST(InviteInitials, SplitAtAnyWhitespace)
{
    EXPECT_EQ(inviteInitials("deep\tcircuit lab"), "DC");
    EXPECT_EQ(inviteInitials("   "), "");
}

TEST(CountBadge, HidesZeroAndCapsAtNinetyNine)
{
    const struct
    {
        int count;
        const char* text;
    } cases[] = {{-3, ""}, {0, ""}, {1, "1"}, {99, "99"}, {100, "99+"}, {4000, "99+"}};
    for (const auto& c : cases)
        EXPECT_EQ(countBadge(c.count), QString::fromLatin1(c.text)) << c.count;
}

TEST(HomeBadge, AddsNotificationsAndChannelCountsIgnoringNegatives)
{
    EXPECT_EQ(countBadge(homeBadgeCount(150, {3})), "99+");
    EXPECT_EQ(countBadge(homeBadgeCount(0, {0, 0})), "");
    EXPECT_EQ(homeBadgeCount(2, {3, -4, 1}), 6);
    EXPECT_EQ(homeBadgeCount(-1, {}), 0);
}

TEST(InviteCodeInMessage, NeedsThePrefixAndSomethingAfterIt)
{
    const struct
    {
        const char* content;
        std::optional<QString> code;
    } cases[] = {
        {"parlino-invite:AbC", QStringLiteral("AbC")},
        {"  parlino-invite:  AbC  ", QStringLiteral("AbC")},
        {"parlino-invite:", std::nullopt},
        {"parlino-invite:   ", std::nullopt},
        {"see parlino-invite:AbC", std::nullopt},
        {"Parlino-Invite:AbC", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inviteCodeInMessage(QString::fromUtf8(c.content)), c.code) << c.content;
}

TEST(InviteState, ExpiryThenUsageThenKind)
{
    const QDateTime now = QDateTime::fromString("2024-05-01T12:00:00Z", Qt::ISODate);
    const auto invite = [](std::optional<QString> expiresAt, std::optional<int> maxUses,
                           int useCount) {
        InvitePreview preview;
        preview.expiresAt = std::move(expiresAt);
        preview.maxUses = maxUses;
        preview.useCount = useCount;
        return preview;
    };
    const struct
    {
        InvitePreview preview;
        InviteState state;
    } cases[] = {
        {invite(std::nullopt, std::nullopt, 0), InviteState::Permanent},
        {invite("2024-05-02T12:00:00Z", std::nullopt, 0), InviteState::Temporary},
        {invite("2024-05-01T12:00:00Z", std::nullopt, 0), InviteState::Expired},
        {invite("2024-04-30T12:00:00.000Z", 5, 5), InviteState::Expired},
        {invite("not a date", std::nullopt, 0), InviteState::Expired},
        {invite(std::nullopt, 5, 5), InviteState::UsedUp},
        {invite(std::nullopt, 5, 4), InviteState::Permanent},
        // A limit of 0 or none never reads as used up.
        {invite(std::nullopt, 0, 12), InviteState::Permanent},
        {invite(std::nullopt, std::nullopt, 12), InviteState::Permanent},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inviteState(c.preview, now), c.state)
            << c.preview.expiresAt.value_or("none").toStdString() << " "
            << c.preview.maxUses.value_or(-1) << "/" << c.preview.useCount;
    EXPECT_EQ(inviteStateKey(InviteState::UsedUp), "social.inviteCard.maxUsesReached");
}

} // namespace
