// Downloads into files the save dialog chose and uploads to presigned forms, against the real
// local service: its storage, its self-signed https listener and its injected faults.

#include "context/AppContext.h"
#include "host/CommandBridge.h"
#include "host/platform/fake/FakeSaveDialog.h"
#include "host/transfer/Download.h"
#include "host/transfer/TransferCommands.h"
#include "host/transfer/TransferTexts.h"
#include "host/transfer/Upload.h"
#include "service/SecretStore.h"

#include <LocalServiceProcess.h>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <TestUtil.h>
#include <gtest/gtest.h>

using namespace parlino;
using namespace parlino::host;
using parlino::test::ControlAnswer;
using parlino::test::LocalServiceProcess;
namespace texts = parlino::host::transfer_texts;

namespace {

constexpr qint64 kUploadLimit = 26214400;

QString text(const char* literal)
{
    return QString::fromUtf8(literal);
}

// What the service's generated objects hold: byte i is i % 251.
QByteArray generatedBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

template <typename T> T run(QCoro::Task<T>&& task)
{
    std::optional<T> out;
    QCoro::waitFor([](QCoro::Task<T> running, std::optional<T>& into) -> QCoro::Task<void> {
        into.emplace(co_await running);
    }(std::move(task), out));
    return std::move(*out);
}

TransferSettings development(std::chrono::milliseconds stallLimit = std::chrono::seconds(60))
{
    TransferSettings settings;
    settings.development = true;
    settings.stallLimit = stallLimit;
    return settings;
}

TransferSettings release()
{
    TransferSettings settings;
    settings.development = false;
    return settings;
}

} // namespace

class TransferTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        LocalServiceProcess::Options options;
        options.tls = true;
        s_service = new LocalServiceProcess(options);
    }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(service().isRunning()) << service().startupLog().toStdString();
        ASSERT_NE(service().tlsPort(), 0) << service().startupLog().toStdString();
        ASSERT_TRUE(m_folder.isValid());
        service().control("DELETE", "/control/inject");
        service().control("DELETE", "/control/requests");
        m_dialog.chooseFolder(m_folder.path());
    }

    static LocalServiceProcess& service() { return *s_service; }

    // A generated object of `size` bytes and its signed plain-http address.
    QString generatedObject(const QString& key, qint64 size)
    {
        const ControlAnswer answer = service().control(
            "POST", "/control/storage/objects", QJsonObject{{"key", key}, {"size", double(size)}});
        EXPECT_EQ(answer.status, 200);
        return answer.json.toObject().value("url").toString();
    }
    QString signedUrl(const QString& key)
    {
        return service()
            .control("POST", "/control/storage/signed-url", QJsonObject{{"key", key}})
            .json.toObject()
            .value("url")
            .toString();
    }
    // The same address on the self-signed https listener.
    static QString overHttps(const QString& url)
    {
        QUrl moved(url);
        moved.setScheme("https");
        moved.setPort(service().tlsPort());
        return moved.toString(QUrl::FullyEncoded);
    }
    void inject(QJsonObject injection) { service().control("POST", "/control/inject", injection); }
    // Requests the service saw for storage since the test began.
    int storageRequests()
    {
        int count = 0;
        for (const QJsonValue& entry : service().control("GET", "/control/requests").json.toArray())
            count += entry.toObject().value("path").toString().startsWith("/storage/") ? 1 : 0;
        return count;
    }

    SaveOutcome save(const QString& url, const QString& fileName,
                     const TransferSettings& settings = development(),
                     TransferProgress progress = {})
    {
        return run(saveAttachmentFile(url, fileName, &m_dialog, settings, std::move(progress)));
    }

    // A fresh upload session for a file of `size` bytes in the demo server's general channel.
    service::UploadSession uploadSession(qint64 size)
    {
        const ControlAnswer login =
            service().service("POST", "/api/auth/login",
                              QJsonObject{{"identifier", service().demoIdentifier()},
                                          {"password", service().demoPassword()}});
        const QString token = login.json.toObject().value("accessToken").toString();
        const ControlAnswer session = service().service(
            "POST", "/api/channels/" + generalChannel() + "/messages/attachments/upload-session",
            QJsonObject{{"fileName", "notes.bin"},
                        {"contentType", "application/octet-stream"},
                        {"size", double(size)}},
            token);
        EXPECT_EQ(session.status, 200);
        return service::UploadSession::fromJson(session.json);
    }
    QString generalChannel()
    {
        const QJsonObject channels =
            service().control("GET", "/control/state").json.toObject().value("channels").toObject();
        for (const QJsonValue& channel : channels) {
            if (channel.toObject().value("name").toString() == "general")
                return channel.toObject().value("id").toString();
        }
        return {};
    }
    QJsonObject storedUpload(const QString& key)
    {
        return service()
            .control("GET", "/control/state")
            .json.toObject()
            .value("uploads")
            .toObject()
            .value(key)
            .toObject();
    }
    QString fileOf(qint64 size)
    {
        const QString path = m_folder.filePath(QStringLiteral("upload-%1.bin").arg(size));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return path;
    }

    inline static LocalServiceProcess* s_service = nullptr;
    QTemporaryDir m_folder;
    FakeSaveDialog m_dialog;
};

TEST_F(TransferTest, SavesTheWholeBodyAtTheChosenPath)
{
    const qint64 size = 3 * 1024 * 1024 + 17;
    const QString url = generatedObject("attachment/x/report.pdf", size);
    qint64 lastReceived = 0;
    const SaveOutcome outcome =
        save(url, "  ..report:final?.pdf  ", development(), [&](qint64 received, qint64 total) {
            EXPECT_TRUE(total == size || total == -1);
            lastReceived = received;
        });

    ASSERT_FALSE(outcome.error) << outcome.error->toStdString();
    EXPECT_TRUE(outcome.saved);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(m_dialog.suggestedNames(), QStringList{"report_final_.pdf"});
    EXPECT_EQ(outcome.path, m_folder.filePath("report_final_.pdf"));
    EXPECT_EQ(readFile(*outcome.path), generatedBytes(size));
    EXPECT_EQ(lastReceived, size);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList{"report_final_.pdf"});
}

TEST_F(TransferTest, CancellingTheDialogDownloadsNothing)
{
    const QString url = generatedObject("attachment/x/cancelled.bin", 1000);
    m_dialog.cancel();
    const SaveOutcome outcome = save(url, "cancelled.bin");

    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.saved);
    EXPECT_FALSE(outcome.path);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(storageRequests(), 0);
    EXPECT_TRUE(QDir(m_folder.path()).isEmpty());
}

TEST_F(TransferTest, AFailedDownloadLeavesNoFileAndKeepsTheOldOne)
{
    const QString present = generatedObject("attachment/x/present.bin", 512 * 1024);
    struct Case
    {
        const char* name;
        QString url;
        QJsonObject injection;
        const char* error;
    };
    const Case cases[] = {
        {"missing object", signedUrl("attachment/x/missing.bin"), {}, texts::kDownloadFailed},
        {"server error",
         present,
         {{"path", "/storage/objects"}, {"status", 500}},
         texts::kDownloadFailed},
        {"cut mid-body",
         present,
         {{"path", "/storage/objects"}, {"cutAfterBytes", 100000}},
         texts::kBodyUnreadable},
        {"closed before the body",
         present,
         {{"path", "/storage/objects"}, {"cutAfterBytes", 0}},
         texts::kBodyUnreadable},
    };
    for (const Case& c : cases) {
        for (const bool oldFile : {false, true}) {
            QTemporaryDir folder;
            m_dialog.chooseFolder(folder.path());
            const QString target = folder.filePath("file.bin");
            if (oldFile)
                writeFile(target, "old contents");
            service().control("DELETE", "/control/inject");
            if (!c.injection.isEmpty())
                inject(c.injection);

            const SaveOutcome outcome = save(c.url, "file.bin");

            EXPECT_EQ(outcome.error, text(c.error)) << c.name;
            EXPECT_FALSE(outcome.saved) << c.name;
            const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
            if (oldFile) {
                EXPECT_EQ(files, QStringList{"file.bin"}) << c.name;
                EXPECT_EQ(readFile(target), "old contents") << c.name;
            } else {
                EXPECT_TRUE(files.isEmpty()) << c.name << ": " << files.join(", ").toStdString();
            }
        }
    }
}

TEST_F(TransferTest, ADownloadWithNoBytesMovingFails)
{
    const QString url = generatedObject("attachment/x/stalled.bin", 256 * 1024);
    inject({{"path", "/storage/objects"}, {"stallAfterBytes", 1000}, {"stallMs", 5000}});

    const SaveOutcome outcome =
        save(url, "stalled.bin", development(std::chrono::milliseconds(300)));

    EXPECT_EQ(outcome.error, text(texts::kDownloadFailed));
    EXPECT_TRUE(QDir(m_folder.path()).isEmpty());
}

TEST_F(TransferTest, SelfSignedLoopbackHttpsOnlyWithTheDevelopmentSetting)
{
    const QString url = overHttps(generatedObject("attachment/x/secure.bin", 70000));

    const SaveOutcome trusted = save(url, "secure.bin", development());
    ASSERT_FALSE(trusted.error) << trusted.error->toStdString();
    EXPECT_EQ(readFile(*trusted.path), generatedBytes(70000));

    QTemporaryDir other;
    m_dialog.chooseFolder(other.path());
    const SaveOutcome refused = save(url, "secure.bin", release());
    EXPECT_EQ(refused.error, text(texts::kDownloadFailed));
    EXPECT_TRUE(QDir(other.path()).isEmpty());
}

TEST_F(TransferTest, RedirectsAreFollowedOnlyWhenNoLessSafe)
{
    const QString plain = generatedObject("attachment/x/moved.bin", 5000);
    const QString secure = overHttps(plain);

    // Loopback http up to the self-signed listener: followed, and the certificate rule applies
    // to the host the redirect reached.
    inject({{"path", "/storage/objects"}, {"status", 302}, {"location", secure}, {"times", 1}});
    const SaveOutcome upgraded = save(plain, "up.bin");
    ASSERT_FALSE(upgraded.error) << upgraded.error->toStdString();
    EXPECT_EQ(readFile(*upgraded.path), generatedBytes(5000));
    EXPECT_EQ(storageRequests(), 2);

    // From https down to http: refused, nothing saved.
    inject({{"path", "/storage/objects"}, {"status", 302}, {"location", plain}, {"times", 1}});
    const SaveOutcome downgraded = save(secure, "down.bin");
    EXPECT_EQ(downgraded.error, text(texts::kDownloadFailed));
    EXPECT_FALSE(QFile::exists(m_folder.filePath("down.bin")));
    EXPECT_EQ(storageRequests(), 3);
}

TEST_F(TransferTest, AFileThatCannotBeWrittenIsReported)
{
    const QString url = generatedObject("attachment/x/nowhere.bin", 1000);
    m_dialog.choosePath(m_folder.filePath("no-such-folder/nowhere.bin"));
    const SaveOutcome outcome = save(url, "nowhere.bin");
    EXPECT_EQ(outcome.error, text(texts::kDiskWriteFailed));
    EXPECT_FALSE(outcome.saved);
}

TEST_F(TransferTest, ReleaseRefusesPlainHttpBeforeAnyRequest)
{
    const QString url = generatedObject("attachment/x/plain.bin", 1000);
    const SaveOutcome download = save(url, "plain.bin", release());
    EXPECT_EQ(download.error, text(texts::kDownloadScheme));
    EXPECT_TRUE(m_dialog.suggestedNames().isEmpty());

    const service::UploadSession session = uploadSession(4);
    const auto upload = run(uploadToStorage(session, fileOf(4), release()));
    ASSERT_FALSE(upload.ok());
    EXPECT_EQ(upload.error().message, text(texts::kUploadScheme));
    EXPECT_EQ(storageRequests(), 0);
}

TEST_F(TransferTest, BothCommandsRefuseFtpBeforeAnyNetworkActivity)
{
    CommandBridge bridge;
    attachTransferCommands(bridge, &m_dialog, development());
    const QString ftp = QStringLiteral("ftp://127.0.0.1:%1/storage/objects").arg(service().port());

    const CommandResult download = QCoro::waitFor(bridge.invoke(
        CommandBridge::kDownloadAttachment, QJsonObject{{"url", ftp}, {"fileName", "a.txt"}}));
    EXPECT_FALSE(download.ok);
    EXPECT_EQ(download.error, text(texts::kDownloadScheme));
    EXPECT_TRUE(m_dialog.suggestedNames().isEmpty());

    const CommandResult upload = QCoro::waitFor(bridge.invoke(
        CommandBridge::kUploadPresignedPost, QJsonObject{{"url", ftp},
                                                         {"fields", QJsonObject{{"key", "k"}}},
                                                         {"fileName", "a.txt"},
                                                         {"fileBytes", QJsonArray{1, 2, 3}}}));
    EXPECT_FALSE(upload.ok);
    EXPECT_EQ(upload.error, text(texts::kUploadScheme));
    EXPECT_EQ(storageRequests(), 0);
}

TEST_F(TransferTest, TheDownloadCommandAnswersThePathOrNull)
{
    CommandBridge bridge;
    attachTransferCommands(bridge, &m_dialog, development());
    const QString url = generatedObject("attachment/x/bridge.bin", 4096);

    const CommandResult saved = QCoro::waitFor(bridge.invoke(
        CommandBridge::kDownloadAttachment, QJsonObject{{"url", url}, {"fileName", "con.txt"}}));
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_EQ(saved.value.toString(), m_folder.filePath("_con.txt"));
    EXPECT_EQ(readFile(m_folder.filePath("_con.txt")), generatedBytes(4096));

    m_dialog.cancel();
    const CommandResult cancelled = QCoro::waitFor(bridge.invoke(
        CommandBridge::kDownloadAttachment, QJsonObject{{"url", url}, {"fileName", "b.bin"}}));
    ASSERT_TRUE(cancelled.ok);
    EXPECT_TRUE(cancelled.value.isNull());

    m_dialog.fail();
    const CommandResult failed = QCoro::waitFor(bridge.invoke(
        CommandBridge::kDownloadAttachment, QJsonObject{{"url", url}, {"fileName", "b.bin"}}));
    EXPECT_EQ(failed.error, text(texts::kDialogFailed));
}

TEST_F(TransferTest, TheUploadCommandSendsTheBytesAsTheFilePart)
{
    CommandBridge bridge;
    attachTransferCommands(bridge, &m_dialog, development());
    const service::UploadSession session = uploadSession(5);
    QJsonObject fields;
    for (auto it = session.fields.begin(); it != session.fields.end(); ++it)
        fields.insert(it.key(), it.value());

    const CommandResult result =
        QCoro::waitFor(bridge.invoke(CommandBridge::kUploadPresignedPost,
                                     QJsonObject{{"url", session.uploadUrl},
                                                 {"fields", fields},
                                                 {"fileName", "../../notes.bin"},
                                                 {"fileBytes", QJsonArray{104, 101, 0, 255, 10}}}));

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.value.isNull());
    EXPECT_TRUE(storedUpload(session.objectKey).value("stored").toBool());
    const SaveOutcome back = save(signedUrl(session.objectKey), "notes.bin");
    ASSERT_TRUE(back.path);
    EXPECT_EQ(readFile(*back.path), QByteArray("he\0\xff\n", 5));
}

TEST_F(TransferTest, UploadsUpToTheLimitAndNotOneByteMore)
{
    qint64 lastSent = 0;
    const service::UploadSession atLimit = uploadSession(kUploadLimit);
    const auto accepted = run(uploadToStorage(atLimit, fileOf(kUploadLimit), development(),
                                              [&](qint64 sent, qint64) { lastSent = sent; }));
    ASSERT_TRUE(accepted.ok()) << accepted.error().message.toStdString();
    EXPECT_GT(lastSent, kUploadLimit);
    EXPECT_EQ(storedUpload(atLimit.objectKey).value("size").toDouble(), double(kUploadLimit));

    const service::UploadSession over = uploadSession(kUploadLimit);
    const auto refused = run(uploadToStorage(over, fileOf(kUploadLimit + 1), development()));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().status, 413);
    EXPECT_EQ(refused.error().message, text(texts::kTooLarge));
    EXPECT_FALSE(storedUpload(over.objectKey).value("stored").toBool());
}

TEST_F(TransferTest, UploadFailuresCarryTheirStatusAndText)
{
    const struct
    {
        int status;
        QString message;
    } cases[] = {
        {413, text(texts::kTooLarge)},
        {404, text(texts::kStorageMissing)},
        {500, QString::fromUtf8("Dosya yüklenemedi (500).")},
        {403, QString::fromUtf8("Dosya yüklenemedi (403).")},
    };
    const QString file = fileOf(10);
    for (const auto& c : cases) {
        service().control("DELETE", "/control/inject");
        inject({{"path", "/storage/upload"}, {"status", c.status}});
        const auto result = run(uploadToStorage(uploadSession(10), file, development()));
        ASSERT_FALSE(result.ok()) << c.status;
        EXPECT_EQ(result.error().status, c.status);
        EXPECT_EQ(result.error().message, c.message);
    }
}

TEST_F(TransferTest, AnUploadWithNoAnswerInTimeFails)
{
    inject({{"path", "/storage/upload"}, {"delayMs", 5000}});
    const auto result = run(uploadToStorage(uploadSession(10), fileOf(10),
                                            development(std::chrono::milliseconds(300))));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().status, 0);
    EXPECT_EQ(result.error().message, text(texts::kStorageUnreachable));
}

TEST_F(TransferTest, AnUnreadableFileIsNotSent)
{
    const auto result =
        run(uploadToStorage(uploadSession(10), m_folder.filePath("absent.bin"), development()));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, text(texts::kBodyUnreadable));
    EXPECT_EQ(storageRequests(), 0);
}

TEST_F(TransferTest, TheInterfaceSavesThroughThePlatformDialog)
{
    service::MemorySecretStore secrets;
    context::Desktop desktop;
    desktop.saveDialog = &m_dialog;
    context::AppContext app(secrets, desktop);
    app.actions().transfers().setSettings(development());
    const QString url = generatedObject("attachment/x/context.bin", 2048);

    const SaveOutcome outcome = run(app.actions().transfers().saveAttachmentFile(url, "ctx.bin"));

    ASSERT_FALSE(outcome.error) << outcome.error->toStdString();
    EXPECT_EQ(readFile(m_folder.filePath("ctx.bin")), generatedBytes(2048));
}
