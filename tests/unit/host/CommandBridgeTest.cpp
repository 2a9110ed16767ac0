#include "host/CommandBridge.h"

#include "host/HostEvents.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <gtest/gtest.h>

using namespace parlino::host;

namespace {
CommandResult runNow(CommandBridge& bridge, const QString& name, const QJsonObject& args)
{
    return QCoro::waitFor(bridge.invoke(name, args));
}

QJsonObject uploadArgs()
{
    return {{"url", "https://storage.parlino.example/upload"},
            {"fields", QJsonObject{{"key", "a/b"}, {"policy", "p"}}},
            {"fileName", "photo.png"},
            {"fileBytes", QJsonArray{0, 1, 254, 255}}};
}
} // namespace

class CommandBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bridge.setAsyncBody(CommandBridge::kUploadPresignedPost,
                            [this](CommandArgs args) -> QCoro::Task<CommandResult> {
                                ++uploadRuns;
                                lastBytes = args.bytes("fileBytes");
                                lastFields = args.stringMap("fields");
                                co_return CommandResult::resolve();
                            });
        bridge.setSyncBody(CommandBridge::kSyncTrayMenuState, [this](CommandArgs args) {
            ++syncRuns;
            lastPresence = args.string("presencePreference");
            return CommandResult::resolve();
        });
    }

    CommandBridge bridge;
    int uploadRuns = 0;
    int syncRuns = 0;
    QByteArray lastBytes;
    QMap<QString, QString> lastFields;
    QString lastPresence;
};

TEST_F(CommandBridgeTest, RunsTheBodyWithConvertedArguments)
{
    const CommandResult result = runNow(bridge, CommandBridge::kUploadPresignedPost, uploadArgs());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.value.isNull());
    EXPECT_EQ(uploadRuns, 1);
    EXPECT_EQ(lastBytes, QByteArray::fromHex("0001feff"));
    EXPECT_EQ(lastFields.value("key"), QStringLiteral("a/b"));
}

TEST_F(CommandBridgeTest, RejectsBadArgumentsBeforeTheBodyRuns)
{
    const struct
    {
        const char* command;
        const char* argument;
        QJsonValue value; // undefined removes the argument
    } cases[] = {
        {CommandBridge::kUploadPresignedPost, "fileBytes", QJsonValue("AAEC")},
        {CommandBridge::kUploadPresignedPost, "fileBytes", QJsonArray{1, 256}},
        {CommandBridge::kUploadPresignedPost, "fileBytes", QJsonArray{1, -1}},
        {CommandBridge::kUploadPresignedPost, "fileBytes", QJsonArray{1.5}},
        {CommandBridge::kUploadPresignedPost, "fileBytes", QJsonArray{"1"}},
        {CommandBridge::kUploadPresignedPost, "fields", QJsonObject{{"size", 12}}},
        {CommandBridge::kUploadPresignedPost, "fields", QJsonValue("k=v")},
        {CommandBridge::kUploadPresignedPost, "url", QJsonValue(QJsonValue::Null)},
        {CommandBridge::kUploadPresignedPost, "fileName", QJsonValue(QJsonValue::Undefined)},
        {CommandBridge::kSyncTrayMenuState, "presencePreference", QJsonValue(QJsonValue::Null)},
        {CommandBridge::kSyncTrayMenuState, "isAuthenticated", QJsonValue("true")},
        {CommandBridge::kSyncTrayMenuState, "isAuthenticated", QJsonValue(QJsonValue::Undefined)},
    };
    for (const auto& c : cases) {
        const QString command = QString::fromLatin1(c.command);
        QJsonObject args =
            command == QLatin1String(CommandBridge::kSyncTrayMenuState)
                ? QJsonObject{{"isAuthenticated", true}, {"presencePreference", "online"}}
                : uploadArgs();
        if (c.value.isUndefined())
            args.remove(QString::fromLatin1(c.argument));
        else
            args.insert(QString::fromLatin1(c.argument), c.value);

        const CommandResult result = runNow(bridge, command, args);
        EXPECT_FALSE(result.ok) << c.command << " " << c.argument;
        EXPECT_TRUE(result.error.contains(QString::fromLatin1(c.argument)));
        EXPECT_TRUE(result.error.contains(command));
    }
    EXPECT_EQ(uploadRuns, 0);
    EXPECT_EQ(syncRuns, 0);
}

TEST_F(CommandBridgeTest, AnswersMissingCommandsForUnknownAndUnbuiltNames)
{
    for (const char* name : {"delete_everything", "Sync_Tray_Menu_State", "",
                             CommandBridge::kOpenExternalUrl, CommandBridge::kInstallAppUpdate}) {
        const CommandResult result = runNow(bridge, QString::fromLatin1(name), {});
        EXPECT_FALSE(result.ok) << name;
        EXPECT_EQ(result.error, CommandBridge::missingCommandMessage(QString::fromLatin1(name)));
    }
}

TEST_F(CommandBridgeTest, SyncCommandAnswersBeforeInvokeReturns)
{
    auto task = bridge.invoke(CommandBridge::kSyncTrayMenuState,
                              {{"isAuthenticated", true}, {"presencePreference", "dnd"}});
    // No event loop turn: the body already ran.
    EXPECT_EQ(syncRuns, 1);
    EXPECT_EQ(lastPresence, QStringLiteral("dnd"));
    EXPECT_TRUE(QCoro::waitFor(std::move(task)).ok);
}

TEST(CommandBridgeContract, OnlyTheSixNamesTakeBodies)
{
    CommandBridge bridge;
    EXPECT_EQ(CommandBridge::commandNames().size(), 6);
    EXPECT_FALSE(bridge.setAsyncBody(
        QStringLiteral("run_shell"),
        [](CommandArgs) -> QCoro::Task<CommandResult> { co_return CommandResult::resolve(); }));
    EXPECT_FALSE(bridge.setSyncBody(CommandBridge::kOpenExternalUrl,
                                    [](CommandArgs) { return CommandResult::resolve(); }));
    EXPECT_FALSE(bridge.setAsyncBody(
        CommandBridge::kSyncTrayMenuState,
        [](CommandArgs) -> QCoro::Task<CommandResult> { co_return CommandResult::resolve(); }));
}

TEST(HostEventsTest, PayloadsCarryEveryFieldWithNullsForAbsentValues)
{
    const QJsonObject logout = HostEvents::trayAction(QStringLiteral("logout"), std::nullopt);
    EXPECT_TRUE(logout.contains("presence"));
    EXPECT_TRUE(logout.value("presence").isNull());
    EXPECT_EQ(HostEvents::trayAction("setPresence", QStringLiteral("idle")).value("presence"),
              QJsonValue("idle"));

    const QJsonObject started = HostEvents::updaterProgress("started", QStringLiteral("0.2.0"),
                                                            1000, std::nullopt, std::nullopt);
    EXPECT_EQ(started.keys(),
              (QStringList{"chunkLength", "contentLength", "downloadedBytes", "kind", "version"}));
    EXPECT_TRUE(started.value("chunkLength").isNull());
    EXPECT_EQ(started.value("contentLength").toInteger(), 1000);
}

TEST(HostEventsTest, DeliversToEveryListenerOfTheEventOnly)
{
    HostEvents events;
    QList<QString> seen;
    const int a = events.listen(
        kTrayActionEvent, [&](const QJsonObject& p) { seen << "a:" + p.value("kind").toString(); });
    events.listen(kTrayActionEvent, [&](const QJsonObject& p) {
        seen << "b:" + p.value("kind").toString();
        events.unlisten(a); // unlistening during delivery is safe
    });
    events.listen(kUpdaterProgressEvent, [&](const QJsonObject&) { seen << "updater"; });

    events.emitEvent(kTrayActionEvent, HostEvents::trayAction("logout", std::nullopt));
    events.emitEvent(kTrayActionEvent, HostEvents::trayAction("logout", std::nullopt));
    EXPECT_EQ(seen, (QList<QString>{"a:logout", "b:logout", "b:logout"}));
}
