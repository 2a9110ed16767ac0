// The media stack stays out of the process until the first voice action: not mapped at the
// sign-in view, not mapped at the idle workspace, and a voice join through the loaded module
// then works. This program links the client as the app does, without the voice engine.

#include "context/AppContext.h"
#include "context/Client.h"
#include "host/HostApp.h"
#include "host/MainWindow.h"
#include "service/Endpoints.h"
#include "views/auth/SignInViewModel.h"
#include "views/workspace/WorkspaceModel.h"
#include "voice/api/MediaStackLoader.h"
#include "voice/api/VoiceRoom.h"

#include <LocalServiceProcess.h>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <TestUtil.h>
#include <gtest/gtest.h>

using namespace parlino;
using parlino::test::LocalServiceProcess;
using parlino::test::waitUntil;

namespace {

// libwebrtc is linked into the module itself; these are the shared libraries only it brings.
const QStringList kMediaLibraries{"libparlino-voice", "libQt6Multimedia", "libprotobuf",
                                  "libavcodec",       "libopus",          "libvpx"};

QStringList mappedMediaLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("/proc/self/maps unreadable")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        for (const QString& library : kMediaLibraries) {
            if (line.contains(library.toLatin1()) && !found.contains(library))
                found << library;
        }
    }
    return found;
}

template <typename Model> Model* findModel(host::HostApp& host)
{
    QQuickItem* root = host.window() ? host.window()->rootObject() : nullptr;
    return root ? root->findChild<Model*>() : nullptr;
}

QString voiceChannelId(LocalServiceProcess& service, const QString& name)
{
    const QJsonObject channels =
        service.control("GET", "/control/state").json.toObject().value("channels").toObject();
    for (auto it = channels.begin(); it != channels.end(); ++it) {
        const QJsonObject channel = it.value().toObject();
        if (channel.value("name").toString() == name && channel.value("type").toString() == "voice")
            return it.key();
    }
    return {};
}

// The room address and token the service hands `identifier` for a voice join.
std::pair<QString, QString> joinVoice(LocalServiceProcess& service, const QString& identifier,
                                      const QString& channelId)
{
    const auto session = service.service(
        "POST", "/api/auth/login",
        QJsonObject{{"identifier", identifier}, {"password", service.demoPassword()}});
    const QString token = session.json.toObject().value("accessToken").toString();
    const QJsonObject joined =
        service.service("POST", "/api/channels/" + channelId + "/voice/join", QJsonObject{}, token)
            .json.toObject();
    return {joined.value("url").toString(), joined.value("token").toString()};
}

class MediaOnDemandTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_service = new LocalServiceProcess; }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_service->isRunning()) << s_service->startupLog().toStdString();
        service::Endpoints::overrideOrigins(s_service->origin(), s_service->origin());
    }

    static LocalServiceProcess* s_service;
};

LocalServiceProcess* MediaOnDemandTest::s_service = nullptr;

// In order: the stack loads once per process, so the cases before the join see none of it.
TEST_F(MediaOnDemandTest, AMissingModuleIsAClearErrorAndLoadsNothing)
{
    QString error;
    EXPECT_EQ(voice::MediaStackLoader::load(QDir::temp().filePath("no-such-module.so"), &error),
              nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(voice::MediaStackLoader::isLoaded());
}

TEST_F(MediaOnDemandTest, NothingOfTheMediaStackIsMappedUntilTheFirstVoiceJoin)
{
    host::HostApp host(host::Platform::fake(), context::interfaceFactory());
    ASSERT_FALSE(host.start({}));
    auto* signIn = findModel<views::SignInViewModel>(host);
    ASSERT_NE(signIn, nullptr) << "the sign-in view is not shown";
    EXPECT_EQ(mappedMediaLibraries(), QStringList{}) << "at the sign-in view";

    auto* app = context::currentContext(host);
    bool signedIn = false;
    QCoro::waitFor([](context::AppContext* context, QString identifier, QString password,
                      bool& out) -> QCoro::Task<> {
        out = (co_await context->actions().auth().signIn(identifier, password)).ok();
    }(app, s_service->demoIdentifier(), s_service->demoPassword(), signedIn));
    ASSERT_TRUE(signedIn);
    ASSERT_TRUE(waitUntil(
        [&] {
            auto* workspace = findModel<views::WorkspaceModel>(host);
            return workspace && !workspace->loading() &&
                   workspace->stage() == views::WorkspaceModel::TextStage &&
                   app->state().realtime.status() == "connected";
        },
        15000));
    // Idle for a moment: nothing started in the background may pull it in either.
    QTest::qWait(500);
    EXPECT_EQ(mappedMediaLibraries(), QStringList{}) << "at the idle workspace";

    QString error;
    voice::MediaStack* stack = voice::MediaStackLoader::load(PARLINO_VOICE_MODULE, &error);
    ASSERT_NE(stack, nullptr) << error.toStdString();
    EXPECT_TRUE(mappedMediaLibraries().contains("libparlino-voice"));
    EXPECT_EQ(voice::MediaStackLoader::load(), stack) << "loaded once, kept";

    // Two people join the same voice channel through the loaded stack and see each other.
    const QString channelId = voiceChannelId(*s_service, "Lounge");
    ASSERT_FALSE(channelId.isEmpty());
    const auto [firstUrl, firstToken] =
        joinVoice(*s_service, s_service->demoIdentifier(), channelId);
    const auto [secondUrl, secondToken] = joinVoice(*s_service, "ada", channelId);
    const voice::MediaStack::RoomOptions options{.allowLoopbackMedia = true};
    voice::VoiceRoom first(*stack, options);
    voice::VoiceRoom second(*stack, options);
    QSignalSpy arrived(&first, &voice::VoiceRoom::participantConnected);
    ASSERT_TRUE(first.connectToRoom(firstUrl, firstToken));
    ASSERT_TRUE(waitUntil([&] { return first.state() == voice::RoomState::Connected; }, 15000));
    ASSERT_TRUE(second.connectToRoom(secondUrl, secondToken));
    ASSERT_TRUE(waitUntil([&] { return second.state() == voice::RoomState::Connected; }, 15000));
    ASSERT_TRUE(waitUntil([&] { return !arrived.isEmpty(); }, 15000));
    EXPECT_EQ(arrived.first().first().toString(), second.localParticipant().identity);
    ASSERT_EQ(first.remoteParticipants().size(), 1);
    EXPECT_EQ(first.remoteParticipants().first().identity, second.localParticipant().identity);

    QSignalSpy left(&first, &voice::VoiceRoom::participantDisconnected);
    second.disconnectFromRoom();
    EXPECT_TRUE(waitUntil([&] { return !left.isEmpty(); }, 15000));
    first.disconnectFromRoom();
    EXPECT_TRUE(waitUntil([&] { return first.state() == voice::RoomState::Disconnected; }, 5000));

    QCoro::waitFor(app->state().auth.logout());
}

} // namespace
