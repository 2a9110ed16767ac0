// Mention tokens in notification texts read as names, in the notification center and on the
// desktop, never as raw tokens.

#include "MentionFixture.h"
#include "host/platform/fake/FakeNotifier.h"
#include "realtime/notifications/NotificationBridge.h"
#include "state/AppState.h"
#include "views/notifications/NotificationListModel.h"
#include "views/notifications/NotificationText.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

using namespace parlino;
using namespace parlino::test;
using parlino::state::ClientNotification;
using parlino::views::NotificationListModel;

namespace {

ClientNotification tagged(const QString& body, std::optional<QString> serverId = "s1")
{
    ClientNotification n;
    n.id = QStringLiteral("n1");
    n.type = QStringLiteral("channelTag");
    n.serverId = std::move(serverId);
    n.channelName = QStringLiteral("general");
    n.createdAt = QStringLiteral("2026-03-01T10:00:00.000Z");
    n.body = body;
    n.preview = body;
    return n;
}

class NotificationMentionsTest : public MentionFixture
{
};

TEST_F(NotificationMentionsTest, PreviewsReadTokensAsNamesOrTheFallbacks)
{
    const QString body = "<@" + kAna + "> and <@&" + kAnnouncers + ">, are you there?";
    const ClientNotification n = tagged(body);
    EXPECT_EQ(views::notificationPreview(n, i18n::Language::En,
                                         views::notificationMentionDirectory(servers(), "s1")),
              "@Ana and @Announcers, are you there?");
    EXPECT_EQ(views::notificationPreview(n, i18n::Language::En),
              "@mention and @role, are you there?");
}

TEST_F(NotificationMentionsTest, TheNotificationsServerIsReadFirstThenTheActiveOne)
{
    servers().setMembers("s2", {mentionMember(kAna, "ana", "Ana Yilmaz", QStringLiteral("Ani"))});
    const QString body = "<@" + kAna + ">";
    const auto read = [&](std::optional<QString> serverId) {
        return views::readableMentions(body,
                                       views::notificationMentionDirectory(servers(), serverId));
    };
    EXPECT_EQ(read("s2"), "@Ani");
    EXPECT_EQ(read("s1"), "@Ana");
    EXPECT_EQ(read("unknown"), "@Ana") << "the active server's names";
    EXPECT_EQ(read(std::nullopt), "@Ana");
    servers().setActiveServer(std::nullopt);
    EXPECT_EQ(read("unknown"), "@mention");
}

TEST_F(NotificationMentionsTest, TheCenterListShowsNamesAndFollowsRenames)
{
    NotificationListModel list;
    list.setLanguage(i18n::Language::En);
    list.setSources(&app->state().notifications, &servers());
    app->state().notifications.upsertNotification(tagged("hey <@" + kAndy + ">"));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.textsOf("n1")->preview, "hey @Andy");

    state::ProfilePatch patch;
    patch.displayName = QStringLiteral("Andrew");
    servers().updateMemberProfile(kAndy, patch);
    EXPECT_EQ(list.textsOf("n1")->preview, "hey @Andrew");
}

TEST_F(NotificationMentionsTest, DesktopBodiesReadTokensBeforeTheyAreCut)
{
    host::FakeNotifier notifier;
    context::Desktop desktop;
    desktop.notifier = &notifier;
    desktop.inBackground = [] { return true; };
    service::MemorySecretStore otherSecrets;
    context::AppContext desktopApp(otherSecrets, desktop);
    desktopApp.state().servers.setServers(servers().servers());
    desktopApp.state().servers.setMembers("s1", servers().members("s1"));
    desktopApp.state().servers.setRoles("s1", servers().roles("s1"));

    // Raw, the tokens would push the end of the text past the 180 characters shown.
    const QString words = QString(150, u'x');
    ClientNotification n = tagged(words + " <@" + kAna + "> <@&" + kStaff + "> end");
    ASSERT_TRUE(QCoro::waitFor(desktopApp.systemNotifications()->showSystemNotification(n)));
    ASSERT_EQ(notifier.shown().size(), 1);
    EXPECT_EQ(notifier.shown().at(0).body, "#general: " + words + " @Ana @Staff end");
}

} // namespace
