#include "state/AuthStore.h"

#include "StoreFixtures.h"
#include "TestUtil.h"
#include "state/ConversationStore.h"
#include "state/FriendsStore.h"
#include "state/MessageStore.h"
#include "state/ReadStateStore.h"
#include "state/ServerStore.h"
#include "state/WorkspaceStore.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

using namespace parlino;
using namespace parlino::state;
using parlino::test::SignalLog;

namespace {

// Local storage and keychain as plain members, so tests can see every write.
struct FakeStorage
{
    std::optional<QString> user;
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    int writes = 0;

    AuthStorage hooks()
    {
        return AuthStorage{
            [this](const QString& access, const QString& refresh, const QString& json) {
                accessToken = access;
                refreshToken = refresh;
                user = json;
                ++writes;
            },
            [this](const QString& json) {
                user = json;
                ++writes;
            },
            [this] { return user; },
            [this] { return accessToken.has_value(); },
        };
    }
};

service::CurrentUser signedInUser()
{
    service::CurrentUser u;
    u.id = "u1";
    u.username = "one";
    u.displayName = "One";
    u.email = "one@example.invalid";
    u.avatarUrl = "one.png";
    u.status = "online";
    return u;
}

QJsonObject storedObject(const FakeStorage& storage)
{
    return QJsonDocument::fromJson(storage.user.value_or(QString()).toUtf8()).object();
}

TEST(AuthStore, SetAuthStoresTheSessionThenSignsIn)
{
    FakeStorage storage;
    AuthStore store(storage.hooks());
    bool storedBeforeSignal = false;
    QObject::connect(&store, &AuthStore::isAuthenticatedChanged, &store,
                     [&] { storedBeforeSignal = storage.user.has_value(); });
    store.setAuth(signedInUser(), "access-1", "refresh-1");
    EXPECT_EQ(storage.writes, 1) << "tokens and user are stored in one go";
    EXPECT_TRUE(storedBeforeSignal);
    EXPECT_EQ(storage.accessToken, "access-1");
    EXPECT_EQ(storage.refreshToken, "refresh-1");
    EXPECT_EQ(service::CurrentUser::fromJson(storedObject(storage)), signedInUser());
    EXPECT_TRUE(store.isAuthenticated());
    EXPECT_EQ(store.user(), signedInUser());
    EXPECT_EQ(store.storedUserId(), "u1");
}

TEST(AuthStore, TheOwnIdFollowsTheStoredRecordWhoeverWritesIt)
{
    // Hub handlers ask for the own id on every event; a record written elsewhere (another
    // sign-in, a refresh, sign-out) must still be what it is read from.
    FakeStorage storage;
    AuthStore store(storage.hooks());
    storage.user = R"({"id":"u1"})";
    EXPECT_EQ(store.storedUserId(), "u1");
    storage.user = R"({"id":"u2","username":"two"})";
    EXPECT_EQ(store.storedUserId(), "u2");
    storage.user = "{not json";
    EXPECT_EQ(store.storedUserId(), std::nullopt);
    storage.user.reset();
    EXPECT_EQ(store.storedUserId(), std::nullopt);
    storage.user = R"({"id":"u1"})";
    EXPECT_EQ(store.storedUserId(), "u1");
}

TEST(AuthStore, UpdateUserWhileSignedOutChangesNothing)
{
    FakeStorage storage;
    AuthStore store(storage.hooks());
    SignalLog log(&store);
    store.updateUser(QJsonObject{{"displayName", "X"}});
    store.updateUser(ProfilePatch{"X", std::nullopt, std::nullopt});
    EXPECT_EQ(store.user(), std::nullopt);
    EXPECT_EQ(storage.writes, 0);
    EXPECT_TRUE(log.fired().isEmpty());
}

TEST(AuthStore, UpdateUserMergesAndRewritesTheStoredRecord)
{
    FakeStorage storage;
    AuthStore store(storage.hooks());
    store.setAuth(signedInUser(), "a", "r");
    store.updateUser(ProfilePatch{"One New", std::optional<QString>(), std::nullopt});
    ASSERT_TRUE(store.user());
    EXPECT_EQ(store.user()->displayName, "One New");
    EXPECT_EQ(store.user()->avatarUrl, std::nullopt);
    EXPECT_EQ(store.user()->email, "one@example.invalid");
    EXPECT_EQ(service::CurrentUser::fromJson(storedObject(storage)), *store.user());

    store.updateUser(QJsonObject{{"allowDirectMessagesFromNonFriends", false}, {"status", "dnd"}});
    EXPECT_FALSE(store.user()->allowDirectMessagesFromNonFriends);
    EXPECT_EQ(storedObject(storage).value("status").toString(), "dnd");
}

TEST(AuthStore, StoredSessionBringsItsUser)
{
    struct Case
    {
        const char* name;
        bool signedInBefore;
        QJsonObject stored;
        std::optional<QString> displayName; // of the signed-in user afterwards; none: signed out
    };
    const Case cases[] = {
        {"renewed session while signed in", true,
         QJsonObject{{"id", "u1"}, {"displayName", "One Renamed"}}, "One Renamed"},
        {"session stored while signed out", false, QJsonObject{{"id", "u1"}, {"displayName", "X"}},
         "X"},
        {"record without a user keeps the user", true, QJsonObject(), "One"},
        {"record without a user does not sign in", false, QJsonObject(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStorage storage;
        AuthStore store(storage.hooks());
        if (c.signedInBefore)
            store.setAuth(signedInUser(), "a", "r");
        const int writes = storage.writes;
        store.adoptStoredSession(c.stored);
        EXPECT_EQ(store.isAuthenticated(), c.displayName.has_value());
        EXPECT_EQ(store.user() ? std::optional(store.user()->displayName) : std::nullopt,
                  c.displayName);
        EXPECT_EQ(storage.writes, writes) << "the record is stored already";
        if (c.displayName && !c.stored.isEmpty()) {
            EXPECT_EQ(store.user()->status, "offline") << "a record without status";
        }
    }
}

struct StoredCase
{
    const char* name;
    std::optional<QString> userText;
    bool hasToken;
    bool signedIn;
    std::optional<QString> id;
};

void PrintTo(const StoredCase& c, std::ostream* os)
{
    *os << c.name;
}

const StoredCase kStoredCases[] = {
    {"FullRecordWithToken", R"({"id":"u1","username":"one","status":"idle"})", true, true, "u1"},
    {"NoToken", R"({"id":"u1"})", false, false, "u1"},
    {"NoUser", std::nullopt, true, false, std::nullopt},
    {"UnreadableUser", "{not json", true, false, std::nullopt},
    {"UserIsNotAnObject", R"(["u1"])", true, false, std::nullopt},
    {"IdOfTheWrongType", R"({"id":5})", true, true, std::nullopt},
    {"EmptyObjectTakesDefaults", "{}", true, true, std::nullopt},
};

class StoredSession : public ::testing::TestWithParam<StoredCase>
{
};

TEST_P(StoredSession, RestoresOnlyAReadableUserWithAToken)
{
    const StoredCase& c = GetParam();
    FakeStorage storage;
    storage.user = c.userText;
    if (c.hasToken)
        storage.accessToken = "access";
    AuthStore store(storage.hooks());
    store.initFromStorage();
    EXPECT_EQ(store.isAuthenticated(), c.signedIn);
    EXPECT_EQ(store.user().has_value(), c.signedIn);
    EXPECT_EQ(store.storedUserId(), c.id);
    EXPECT_EQ(storedUserId(c.userText), c.id);
    EXPECT_EQ(storage.writes, 0);
}

INSTANTIATE_TEST_SUITE_P(Records, StoredSession, ::testing::ValuesIn(kStoredCases),
                         [](const ::testing::TestParamInfo<StoredCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(AuthStore, RestoredUserTakesDefaultsForMissingFields)
{
    FakeStorage storage;
    storage.user = R"({"id":"u1","displayName":"One"})";
    storage.accessToken = "access";
    AuthStore store(storage.hooks());
    store.initFromStorage();
    ASSERT_TRUE(store.user());
    EXPECT_EQ(store.user()->status, "offline");
    EXPECT_EQ(store.user()->avatarUrl, std::nullopt);
    EXPECT_EQ(store.user()->email, "");
    EXPECT_FALSE(store.user()->isPlatformAdmin);
    EXPECT_TRUE(store.user()->allowDirectMessagesFromNonFriends);
}

// Opens when the test says so; a sign-out step waits on it.
class Gate : public QObject
{
    Q_OBJECT
signals:
    void opened();
};

struct SignOutRig
{
    FakeStorage storage;
    AuthStore auth{storage.hooks()};
    MessageStore messages;
    ServerStore servers;
    ReadStateStore readState;
    FriendsStore friends;
    ConversationStore conversations;
    WorkspaceStore workspace;
    Gate voiceGate;
    bool gateVoice = false;
    QStringList steps;

    SignOutRig()
    {
        auth.setStores({&messages, &servers, &readState, &friends, &conversations, &workspace});
        auth.setSignOutSteps(SignOutSteps{
            [this]() -> QCoro::Task<> {
                steps.append("leaveVoice");
                if (gateVoice)
                    co_await qCoro(&voiceGate, &Gate::opened);
                steps.append("leftVoice");
            },
            [this]() -> QCoro::Task<> {
                steps.append("stopHub");
                co_return;
            },
            [this] { steps.append("clearSession"); },
            [this] { steps.append("resetPresence"); },
            [this] { steps.append("resetRealtime"); },
            [this] { steps.append("resetAllVoice"); },
        });
        auth.setAuth(signedInUser(), "a", "r");
        messages.setMessages("c1", {test::channelMessage("m1", "c1")}, false, std::nullopt);
        servers.setServers({test::server("s1")});
        readState.incrementFromMessage("c1", "m1", "T1");
        friends.setOverviewLoading(true);
        conversations.setActiveConversation(QString("d1"));
        workspace.setActiveWorkspace(Workspace::Friends);
        // Each store announces its own reset, which places it among the steps.
        QObject::connect(&messages, &MessageStore::messagesReset, &auth,
                         [this] { steps.append("messages"); });
        QObject::connect(&servers, &ServerStore::serversChanged, &auth,
                         [this] { steps.append("servers"); });
        QObject::connect(&readState, &ReadStateStore::countChanged, &auth,
                         [this] { steps.append("readState"); });
        QObject::connect(&friends, &FriendsStore::overviewLoadingChanged, &auth,
                         [this] { steps.append("friends"); });
        QObject::connect(&conversations, &ConversationStore::activeConversationIdChanged, &auth,
                         [this] { steps.append("conversations"); });
        QObject::connect(&workspace, &WorkspaceStore::activeWorkspaceChanged, &auth,
                         [this] { steps.append("workspace"); });
        QObject::connect(&auth, &AuthStore::isAuthenticatedChanged, &auth,
                         [this] { steps.append("signedOut"); });
    }
};

const QStringList kSignOutOrder{"leaveVoice",    "leftVoice",     "stopHub",       "clearSession",
                                "resetPresence", "messages",      "resetRealtime", "servers",
                                "readState",     "resetAllVoice", "friends",       "conversations",
                                "workspace",     "signedOut"};

TEST(AuthStore, LogoutRunsEveryStepInOrder)
{
    SignOutRig rig;
    QCoro::waitFor(rig.auth.logout());
    EXPECT_EQ(rig.steps, kSignOutOrder);
    EXPECT_FALSE(rig.auth.isAuthenticated());
    EXPECT_EQ(rig.auth.user(), std::nullopt);
    EXPECT_EQ(rig.messages.messageCount("c1"), 0);
    EXPECT_TRUE(rig.servers.servers().isEmpty());
}

TEST(AuthStore, LogoutWaitsForTheVoiceLeaveAndASecondCallJoinsTheFirst)
{
    SignOutRig rig;
    rig.gateVoice = true;
    QCoro::Task<> first = rig.auth.logout();
    QCoro::Task<> second = rig.auth.logout();
    EXPECT_EQ(rig.steps, QStringList({"leaveVoice"}));
    EXPECT_FALSE(first.isReady());
    EXPECT_FALSE(second.isReady());

    emit rig.voiceGate.opened();
    EXPECT_TRUE(test::waitUntil([&] { return first.isReady() && second.isReady(); }));
    EXPECT_EQ(rig.steps, kSignOutOrder);
}

TEST(AuthStore, LogoutWithoutOtherPiecesStillSignsOut)
{
    FakeStorage storage;
    AuthStore store(storage.hooks());
    store.setAuth(signedInUser(), "a", "r");
    QCoro::waitFor(store.logout());
    EXPECT_FALSE(store.isAuthenticated());
}

} // namespace

#include "AuthStoreTest.moc"
