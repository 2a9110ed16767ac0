// Message text as shown: markup inside a message stays text and loads nothing, links come only
// from detection, mentions are pills (a user's opens the popout while a server is active), and
// activating links and mentions reaches the link confirmation and the member popout.

#include "views/mentions/MessageText.h"

#include "MentionFixture.h"
#include "state/AppState.h"
#include "views/mentions/MessageTextModel.h"

#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace parlino;
using namespace parlino::test;
using parlino::views::formatMessageText;
using parlino::views::FormattedMessageText;
using parlino::views::MentionDirectory;
using parlino::views::MessageTextModel;
using parlino::views::MessageTextStyle;

namespace {

const MessageTextStyle kStyle{QColor("#2dd4bf"), QColor("#2dd4bf")};

// The rich text as Qt reads it; every resource it asks for is counted and refused.
class Document : public QTextDocument
{
public:
    explicit Document(const FormattedMessageText& text)
    {
        if (text.rich)
            setHtml(text.text);
        else
            setPlainText(text.text);
    }
    int loads = 0;
    QStringList anchors() const
    {
        QStringList out;
        for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QString href = it.fragment().charFormat().anchorHref();
                if (!href.isEmpty())
                    out << href + "=" + it.fragment().text();
            }
        }
        return out;
    }

protected:
    QVariant loadResource(int, const QUrl&) override
    {
        ++loads;
        return {};
    }
};

MentionDirectory people()
{
    service::Member ana = mentionMember(kAna, "ana", "Ana Yilmaz", QStringLiteral("Ana"));
    ana.roleIds = {kAnnouncers};
    service::Role bad = mentionRole(kStaff, "Staff", 3,
                                    QStringLiteral("red;background-image:url(http://x.invalid/a)"));
    return MentionDirectory({ana}, {mentionRole(kAnnouncers, "Announcers", 5, "#E67E22"), bad});
}

class MessageTextTest : public MentionFixture
{
};

TEST_F(MessageTextTest, MarkupInAMessageIsShownAsTypedAndLoadsNothing)
{
    const QString contents[] = {
        "<b>x</b> and <img src=\"http://images.invalid/a.png\"> <@" + kAna + ">",
        "<img src=https://images.invalid/b.png>",
        "<a href=\"javascript:alert(1)\">click</a> <style>*{color:red}</style> &amp; \"q\"",
        "<b>plain</b>",
    };
    for (const QString& content : contents) {
        const FormattedMessageText text = formatMessageText(content, true, people(), true, kStyle);
        Document document(text);
        QString expected = content;
        expected.replace("<@" + kAna + ">", "@Ana");
        EXPECT_EQ(document.toPlainText(), expected) << content.toStdString();
        EXPECT_EQ(document.loads, 0) << content.toStdString();
        for (const QString& anchor : document.anchors())
            EXPECT_TRUE(anchor.startsWith("link:") || anchor.startsWith("user:"))
                << anchor.toStdString();
    }
}

TEST_F(MessageTextTest, LinksComeOnlyFromDetection)
{
    const FormattedMessageText text =
        formatMessageText("see https://example.com/a_(b)). or ftp://files.invalid and https:// "
                          "<a href=\"javascript:x\">https://shown.invalid/path</a>",
                          true, people(), true, kStyle);
    ASSERT_TRUE(text.rich);
    EXPECT_EQ(text.links, QStringList({"https://example.com/a_(b)", "https://shown.invalid/path"}));
    EXPECT_EQ(Document(text).anchors(), QStringList({"link:0=https://example.com/a_(b)",
                                                     "link:1=https://shown.invalid/path"}));
    EXPECT_TRUE(Document(text).toPlainText().contains("a_(b))."));
}

TEST_F(MessageTextTest, UserMentionsAreInteractiveOnlyWithAnActiveServer)
{
    const QString content = "<@" + kAna + "> and <@&" + kAnnouncers + "> and <@&" + kStaff + ">";
    const FormattedMessageText active = formatMessageText(content, true, people(), true, kStyle);
    EXPECT_EQ(Document(active).anchors(), QStringList{"user:0=@Ana"});
    EXPECT_EQ(active.userIds, QStringList{kAna});
    EXPECT_EQ(Document(active).toPlainText(), "@Ana and @Announcers and @Staff");
    // A colour is used only when it is one.
    EXPECT_TRUE(active.text.contains("#e67e22"));
    EXPECT_FALSE(active.text.contains("url("));

    const FormattedMessageText none = formatMessageText(content, true, people(), false, kStyle);
    EXPECT_TRUE(none.rich);
    EXPECT_TRUE(Document(none).anchors().isEmpty());
}

TEST_F(MessageTextTest, WithDecodingOffTokensStayAsTyped)
{
    const QString content = "hi <@" + kAna + "> https://example.com";
    const FormattedMessageText text = formatMessageText(content, false, people(), true, kStyle);
    EXPECT_EQ(Document(text).toPlainText(), content);
    EXPECT_TRUE(text.userIds.isEmpty());
    EXPECT_EQ(text.links, QStringList{"https://example.com"});

    const FormattedMessageText plain =
        formatMessageText("just words", false, people(), true, kStyle);
    EXPECT_FALSE(plain.rich);
    EXPECT_EQ(plain.text, "just words");
}

TEST_F(MessageTextTest, WhitespaceAndLongTextSurvive)
{
    const QString content = "a  b\n\n c https://example.com\t" + QString(1 << 20, u'w');
    const FormattedMessageText text = formatMessageText(content, true, people(), true, kStyle);
    EXPECT_EQ(Document(text).toPlainText(), content);
}

TEST_F(MessageTextTest, ActivatingALinkAsksForConfirmationAndAMentionOpensThePopout)
{
    MessageTextModel model(app->views());
    model.setContent("hey <@" + kAna + "> look at https://www.Example.com/x).");
    ASSERT_TRUE(model.rich());
    EXPECT_TRUE(model.plainText().isEmpty());

    EXPECT_TRUE(model.activate("link:0"));
    const auto pending = app->state().linkOpen.pendingLink();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->url, "https://www.Example.com/x");
    EXPECT_EQ(pending->title, QString("https://www.Example.com/x"));
    EXPECT_EQ(pending->host, QString("example.com"));

    EXPECT_TRUE(model.activate("user:0", QRectF(10, 20, 1, 1)));
    const auto popout = app->state().memberPopout.popout();
    ASSERT_TRUE(popout);
    EXPECT_EQ(*popout, (state::MemberPopout{"s1", kAna, QRectF(10, 20, 1, 1),
                                            state::PopoutSource::MessageMention}));

    for (const char* anchor : {"link:1", "user:-1", "user:", "javascript:x", "https://x.invalid"})
        EXPECT_FALSE(model.activate(anchor)) << anchor;
}

TEST_F(MessageTextTest, ThePillsFollowTheActiveServer)
{
    MessageTextModel model(app->views());
    model.setContent("<@" + kAna + ">");
    ASSERT_TRUE(model.html().contains("user:0"));
    servers().setActiveServer(std::nullopt);
    EXPECT_FALSE(model.html().contains("user:"));
    EXPECT_TRUE(model.html().contains("@mention"));
    EXPECT_FALSE(model.activate("user:0"));
    EXPECT_FALSE(app->state().memberPopout.popout());
}

} // namespace
