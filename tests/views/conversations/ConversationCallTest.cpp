// The conversation view's call buttons against the real service and media server: Join and
// Leave follow the room, Call joins and rings, and both wait while a connection is set up.

#include "ConversationFixture.h"
#include "voice/api/MediaStackLoader.h"

#include <QTest>

using namespace parlino;
using parlino::test::ConversationFixture;
using parlino::test::waitUntil;

namespace {

class ConversationCallTest : public ConversationFixture
{
protected:
    context::Desktop desktop() override
    {
        context::Desktop desktop;
        desktop.voiceAudio = {.toneMicrophone = true, .nullPlayout = true};
        desktop.loadMediaStack = [](QString* error) {
            return voice::MediaStackLoader::load(QStringLiteral(PARLINO_VOICE_MODULE), error);
        };
        return desktop;
    }
    bool expectedWarning(const QString& line) const override
    {
        return ConversationFixture::expectedWarning(line) || line.startsWith("[voice] ");
    }
    QString textOf(const char* name) { return item(name)->property("text").toString(); }
    bool enabled(const char* name) { return item(name)->property("enabled").toBool(); }
    void click(const char* name)
    {
        QQuickItem* button = item(name);
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled()) << name;
        ASSERT_TRUE(QMetaObject::invokeMethod(button, "clicked"));
    }
    QStringList toasts() const
    {
        QStringList texts;
        for (const auto& toast : m_app->state().toasts.toasts())
            texts << toast.message;
        return texts;
    }
    int recorded(const QString& path)
    {
        int count = 0;
        for (const QJsonValue& entry :
             m_service->control("GET", "/control/requests").json.toArray())
            count += entry.toObject().value("path").toString() == "/api" + path ? 1 : 0;
        return count;
    }
};

TEST_F(ConversationCallTest, JoinLeaveAndCallFollowTheRoomAndWaitWhileConnecting)
{
    openFriends();
    const QString id = conversationWith("Ada Lovelace");
    open(id);
    EXPECT_EQ(textOf("callButton"), "Call");
    EXPECT_EQ(textOf("joinCallButton"), "Join");

    // Slow to answer: while the join is set up both read "Connecting..." and wait.
    m_service->control("POST", "/control/inject",
                       QJsonObject{{"path", "/api/conversations/" + id + "/voice/join"},
                                   {"delayMs", 500},
                                   {"times", 1}});
    click("joinCallButton");
    EXPECT_EQ(textOf("joinCallButton"), "Connecting...");
    EXPECT_EQ(textOf("callButton"), "Connecting...");
    EXPECT_FALSE(enabled("joinCallButton"));
    EXPECT_FALSE(enabled("callButton"));
    ASSERT_TRUE(
        waitUntil([&] { return view()->inThisCall() && !view()->voiceConnecting(); }, 15000));
    EXPECT_EQ(textOf("joinCallButton"), "Leave");
    EXPECT_EQ(textOf("callButton"), "Call");
    // The roster was read again after the join: the chip counts the user.
    EXPECT_TRUE(waitUntil([&] { return item("conversationVoiceChip")->isVisible(); }));
    EXPECT_EQ(view()->voiceCount(), 1);

    click("joinCallButton");
    ASSERT_TRUE(waitUntil([&] { return !view()->inThisCall(); }));
    EXPECT_EQ(textOf("joinCallButton"), "Join");
    EXPECT_TRUE(waitUntil([&] { return recorded("/conversations/" + id + "/voice/leave") == 1; }));

    // Call from outside the room joins first, then rings once.
    click("callButton");
    ASSERT_TRUE(waitUntil([&] { return toasts().contains("Call notification sent"); }, 15000));
    EXPECT_TRUE(view()->inThisCall());
    EXPECT_EQ(recorded("/conversations/" + id + "/voice/ping"), 1);
    // Calling again from inside rings without joining again.
    const int joins = recorded("/conversations/" + id + "/voice/join");
    click("callButton");
    ASSERT_TRUE(waitUntil([&] { return recorded("/conversations/" + id + "/voice/ping") == 2; }));
    EXPECT_EQ(recorded("/conversations/" + id + "/voice/join"), joins);

    // A refused ring says so.
    m_service->control("POST", "/control/inject",
                       QJsonObject{{"path", "/api/conversations/" + id + "/voice/ping"},
                                   {"status", 500},
                                   {"times", 1}});
    click("callButton");
    EXPECT_TRUE(
        waitUntil([&] { return toasts().contains("The call notification could not be sent."); }));
    QCoro::waitFor(m_app->voice().leaveActiveVoiceSession());
}

TEST_F(ConversationCallTest, AGroupOffersAGroupCall)
{
    openFriends();
    const QString group = [&] {
        for (const auto& summary : m_app->state().conversations.summaries()) {
            if (summary.type == "group")
                return summary.id;
        }
        return QString();
    }();
    open(group);
    EXPECT_EQ(textOf("callButton"), "Start voice call");
    EXPECT_TRUE(item("joinCallButton")->isVisible());
}

} // namespace
