// The voice rosters the workspace shows and the connection banner's texts, as the shared stores
// and hub events drive them.

#include "TestUtil.h"
#include "actions/VoiceService.h"
#include "context/AppContext.h"
#include "i18n/Language.h"
#include "realtime/events/VoiceEventSink.h"
#include "service/SecretStore.h"
#include "state/settings/SettingsStore.h"
#include "views/shell/ConnectionBannerModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace parlino;
using parlino::realtime::VoiceRosterEntry;
using parlino::service::VoiceParticipant;

namespace {

QStringList names(const QList<VoiceParticipant>& roster)
{
    QStringList out;
    for (const VoiceParticipant& p : roster)
        out << p.userId + ":" + p.displayName + ":" + p.avatarUrl.value_or("-");
    return out;
}

class WorkspaceSharedState : public testing::Test
{
protected:
    void SetUp() override
    {
        i18n::setSystemLanguageSource([] { return std::optional<QString>("en-US"); });
        state::SettingsStore::shared().setLocalePreference(QStringLiteral("en"));
    }
    void TearDown() override { i18n::setSystemLanguageSource({}); }

    service::MemorySecretStore secrets;
    context::AppContext app{secrets};
};

TEST_F(WorkspaceSharedState, RosterEventsReplaceRemoveAndFollowProfiles)
{
    actions::VoiceService& rosters = app.voice();
    QSignalSpy channels(&rosters, &actions::VoiceService::channelsChanged);
    rosters.setServerChannelRosters(
        {"lounge", "gaming"},
        {service::VoiceChannelPresence{"lounge", {VoiceParticipant{"ada", "Ada", std::nullopt}}}});
    EXPECT_EQ(names(rosters.channel("lounge")), QStringList{"ada:Ada:-"});
    EXPECT_TRUE(rosters.channel("gaming").isEmpty());

    rosters.upsertChannelParticipant("lounge", VoiceRosterEntry{"ada", "Ada L.", "a.png"});
    rosters.upsertChannelParticipant("lounge", VoiceRosterEntry{"bob", "Bob", std::nullopt});
    rosters.upsertConversationParticipant("dm", VoiceRosterEntry{"bob", "Bob", std::nullopt});
    EXPECT_EQ(names(rosters.channel("lounge")), QStringList({"ada:Ada L.:a.png", "bob:Bob:-"}));

    // The same entry again changes nothing, so views are not told.
    const int before = int(channels.count());
    rosters.upsertChannelParticipant("lounge", VoiceRosterEntry{"bob", "Bob", std::nullopt});
    rosters.removeChannelParticipant("gaming", "bob");
    EXPECT_EQ(channels.count(), before);

    state::ProfilePatch patch;
    patch.displayName = "Robert";
    patch.avatarUrl = std::optional<QString>("r.png");
    rosters.updateUserProfile("bob", patch);
    EXPECT_EQ(names(rosters.channel("lounge")),
              QStringList({"ada:Ada L.:a.png", "bob:Robert:r.png"}));
    EXPECT_EQ(names(rosters.conversation("dm")), QStringList{"bob:Robert:r.png"});

    rosters.removeChannelParticipant("lounge", "ada");
    EXPECT_EQ(names(rosters.channel("lounge")), QStringList{"bob:Robert:r.png"});
    // A reload replaces the channel's list with what the service says.
    rosters.setServerChannelRosters({"lounge"}, {});
    EXPECT_TRUE(rosters.channel("lounge").isEmpty());
    // No room is joined, so the events never treat a roster as the live one.
    EXPECT_FALSE(rosters.activeChannelId());
}

TEST_F(WorkspaceSharedState, HubVoiceEventsReachTheRostersTheWorkspaceShows)
{
    const QJsonObject joined{
        {"channelId", "lounge"}, {"userId", "ada"}, {"displayName", "Ada"}, {"action", "joined"}};
    app.hubEvents().handle("VoiceStateChanged", QJsonArray{joined});
    EXPECT_EQ(names(app.voice().channel("lounge")), QStringList{"ada:Ada:-"});
    QJsonObject left = joined;
    left.insert("action", "left");
    app.hubEvents().handle("VoiceStateChanged", QJsonArray{left});
    EXPECT_TRUE(app.voice().channel("lounge").isEmpty());
}

TEST_F(WorkspaceSharedState, BannerTextsFollowTheConnectionStatus)
{
    views::ConnectionBannerModel banner(app.views());
    const struct
    {
        const char* status;
        bool shown;
        const char* note;
        const char* title;
        const char* button;
        bool enabled;
    } cases[] = {
        {"connected", false, "offline", "Connection lost", "Reconnect", true},
        {"connecting", true, "sync", "Reconnecting", "Connecting...", false},
        {"disconnected", true, "offline", "Connection lost", "Reconnect", true},
        {"error", true, "offline", "Connection lost", "Reconnect", true},
    };
    for (const auto& c : cases) {
        app.state().realtime.setStatus(c.status);
        EXPECT_EQ(banner.shown(), c.shown) << c.status;
        EXPECT_EQ(banner.title(), c.title) << c.status;
        EXPECT_EQ(banner.note(), c.note) << c.status;
        EXPECT_EQ(banner.buttonText(), c.button) << c.status;
        EXPECT_EQ(banner.buttonEnabled(), c.enabled) << c.status;
    }
    app.state().realtime.setStatus("connecting");
    EXPECT_EQ(banner.body(),
              "The live session is being restored. Rooms, messages, and presence data are loading "
              "back in.");
}

TEST_F(WorkspaceSharedState, AFailedManualAttemptLeavesTheButtonReady)
{
    views::ConnectionBannerModel banner(app.views());
    app.state().realtime.setStatus("error");
    // Without a session the attempt cannot connect; the button must not stay stuck on it.
    banner.reconnect();
    ASSERT_TRUE(test::waitUntil([&] { return !banner.manualAttempt(); }));
    EXPECT_NE(app.state().realtime.status(), "connected");
    EXPECT_TRUE(banner.shown());
    EXPECT_TRUE(banner.buttonEnabled());
    EXPECT_EQ(banner.buttonText(), "Reconnect");
}

} // namespace
