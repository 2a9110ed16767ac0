// What a search result and a pinned message show: the excerpt and snippet rules, their cuts and
// their times.

#include "views/search/SearchText.h"

#include "I18nTestEnvironment.h"

#include <gtest/gtest.h>

using namespace parlino;
using namespace parlino::views;

namespace {

const QString kAda = QStringLiteral("0b9c3f7e-5a41-4d2e-9c61-7a2f0e8d1b11");
const QString kSmile = QString::fromUtf8("\U0001F600");

MentionDirectory directory()
{
    service::Member ada;
    ada.userId = kAda;
    ada.displayName = QStringLiteral("Ada Lovelace");
    return MentionDirectory({ada}, {});
}

service::ChannelMessage message(const QString& content, int attachments = 0)
{
    service::ChannelMessage m;
    m.id = QStringLiteral("m1");
    m.channelId = QStringLiteral("c1");
    m.authorDisplayName = QStringLiteral("Grace");
    m.content = content;
    m.createdAt = QStringLiteral("2025-03-14T12:05:00Z");
    for (int i = 0; i < attachments; ++i) {
        service::Attachment a;
        a.id = QStringLiteral("a%1").arg(i);
        m.attachments.append(a);
    }
    return m;
}

class SearchTextTest : public ::testing::Test
{
protected:
    test::DisplayLanguageScope m_english{QStringLiteral("en"), QStringLiteral("en-US")};
};

} // namespace

TEST_F(SearchTextTest, TheExcerptIsTheServicesElseTheContentElseWhatStandsInForIt)
{
    struct Case
    {
        const char* name;
        service::ChannelMessage message;
        std::optional<QString> excerpt;
        QString expected;
    };
    const Case cases[] = {
        {"given excerpt", message("the whole message"), QString("…whole…"), "…whole…"},
        {"blank excerpt gives way", message("  the content  "), QString(" \n "), "the content"},
        {"no excerpt", message("hello"), std::nullopt, "hello"},
        {"180 characters stay", message(QString(180, 'a')), std::nullopt, QString(180, 'a')},
        {"181 are cut to 177", message(QString(181, 'a')), std::nullopt, QString(177, 'a') + "..."},
        {"the cut keeps a smile whole", message(QString(176, 'a') + kSmile + QString(9, 'b')),
         std::nullopt, QString(176, 'a') + "..."},
        {"mentions read as names before the cut", message("hi <@" + kAda + ">"), std::nullopt,
         "hi @Ada Lovelace"},
        {"attachments only", message("   ", 2), std::nullopt, "2 attachment message"},
        {"nothing at all", message(""), std::nullopt, "No content available"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(searchExcerpt({c.message, c.excerpt}, directory()), c.expected) << c.name;
}

TEST_F(SearchTextTest, ThePinSnippetIsCutAt160)
{
    EXPECT_EQ(pinSnippet(message(QString(160, 'p')), directory()), QString(160, 'p'));
    EXPECT_EQ(pinSnippet(message(QString(161, 'p')), directory()), QString(157, 'p') + "...");
    EXPECT_EQ(pinSnippet(message(QString(156, 'p') + kSmile + "tail"), directory()),
              QString(156, 'p') + "...");
    EXPECT_EQ(pinSnippet(message("", 2), directory()), "2 attachment message");
    EXPECT_EQ(pinSnippet(message(""), directory()), "No content available");
}

TEST_F(SearchTextTest, TimesShowDayMonthHoursAndMinutesOrFallBack)
{
    // Mid-month at noon, so no time zone moves it to another day or month.
    const QString time = entryTime("2025-03-14T12:05:00Z", i18n::Language::En);
    EXPECT_TRUE(time.contains("Mar 14") || time.contains("14 Mar")) << time.toStdString();
    EXPECT_TRUE(time.contains(":05")) << time.toStdString();
    EXPECT_EQ(entryTime("not a time"), "");
    EXPECT_EQ(entryTime(""), "");

    service::ChannelMessage pinned = message("x");
    pinned.pinnedAt = QStringLiteral("2025-04-15T12:00:00Z");
    EXPECT_TRUE(pinTime(pinned, i18n::Language::En).contains("Apr"));
    pinned.pinnedAt.reset();
    EXPECT_TRUE(pinTime(pinned, i18n::Language::En).contains("Mar")) << "the creation time";
    pinned.createdAt = QStringLiteral("soon");
    EXPECT_EQ(pinTime(pinned, i18n::Language::En), "Just now");
}
