#include "LocalServiceProcess.h"
#include "TestUtil.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <sodium.h>

using namespace parlino::test;

namespace {

struct HttpAnswer
{
    int status = 0;
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

HttpAnswer fetch(const QByteArray& method, const QUrl& url, const QJsonObject& body = {})
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray payload =
        body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, payload));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the minisign tool; its exit code (-1 when it did not run to the end).
int minisign(const QStringList& arguments, const QString& workingDir)
{
    QProcess process;
    process.setWorkingDirectory(workingDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(PARLINO_MINISIGN_PATH), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// The local service with update options; the password for an encrypted key comes only from the
// environment.
class FeedService : public LocalServiceProcess
{
public:
    explicit FeedService(const QStringList& arguments, const QByteArray& keyPassword = {})
        : LocalServiceProcess(options(arguments, keyPassword))
    {}

    QString log() const { return startupLog(); }

private:
    static Options options(const QStringList& arguments, const QByteArray& keyPassword)
    {
        Options options;
        options.seed = QStringLiteral("empty");
        options.extraArguments = arguments;
        options.environment.remove("PARLINO_UPDATE_KEY_PASSWORD");
        if (!keyPassword.isEmpty())
            options.environment.insert("PARLINO_UPDATE_KEY_PASSWORD",
                                       QString::fromUtf8(keyPassword));
        options.startTimeoutMs = 30000;
        return options;
    }
};

class UpdateFeedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(minisign({"-G", "-W", "-p", "key.pub", "-s", "key.sec"}, m_dir.path()), 0);
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("release"));
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    void writeRelease(const QJsonObject& description, const QByteArray& archive)
    {
        ASSERT_TRUE(writeFile(path("release/release.json"), QJsonDocument(description).toJson()));
        ASSERT_TRUE(writeFile(path("release/" + kArchive), archive));
    }

    // Downloads an archive and its signature into the temp folder and checks them with
    // minisign against the key made in SetUp; minisign's exit code.
    int downloadAndVerify(FeedService& service, const QString& fileName, const QString& saveAs)
    {
        const HttpAnswer archive = fetch("GET", service.url("/downloads/desktop/" + fileName));
        const HttpAnswer signature =
            fetch("GET", service.url("/downloads/desktop/" + fileName + ".minisig"));
        if (archive.status != 200 || signature.status != 200)
            return -1;
        if (!writeFile(path(saveAs), archive.body) ||
            !writeFile(path(saveAs + ".minisig"), signature.body))
            return -1;
        return minisign({"-V", "-p", "key.pub", "-m", saveAs}, m_dir.path());
    }

    inline static const QString kArchive = QStringLiteral("Parlino_0.2.0_aarch64.app.tar.gz");
    QTemporaryDir m_dir;
};

TEST_F(UpdateFeedTest, FeedOffersArchivesThatMinisignVerifies)
{
    const QByteArray archiveBytes = QByteArray("release archive ").repeated(4096);
    writeRelease(QJsonObject{{"version", "0.2.0"},
                             {"notes", "Faster start"},
                             {"pubDate", "2026-12-01T10:00:00Z"},
                             {"archives", QJsonArray{QJsonObject{{"target", "darwin-aarch64"},
                                                                 {"fileName", kArchive}}}}},
                 archiveBytes);
    FeedService service({"--update-key", path("key.sec"), "--update-dir", path("release")});
    ASSERT_TRUE(service.isRunning()) << service.log().toStdString();

    const HttpAnswer feed = fetch("GET", service.url("/downloads/desktop/latest.json"));
    ASSERT_EQ(feed.status, 200);
    const QJsonObject manifest = feed.json();
    EXPECT_EQ(manifest.value("version").toString(), "0.2.0");
    EXPECT_EQ(manifest.value("notes").toString(), "Faster start");
    EXPECT_EQ(manifest.value("pub_date").toString(), "2026-12-01T10:00:00.000Z");
    const QJsonObject platform =
        manifest.value("platforms").toObject().value("darwin-aarch64").toObject();
    const QUrl archiveUrl(platform.value("url").toString());
    EXPECT_EQ(archiveUrl, service.url("/downloads/desktop/" + kArchive));

    // The address in the feed, fetched as the updater would, is the published archive.
    const HttpAnswer archive = fetch("GET", archiveUrl);
    ASSERT_EQ(archive.status, 200);
    EXPECT_EQ(archive.body, archiveBytes);
    // The inline signature is the .minisig file, base64 encoded.
    const HttpAnswer signatureFile =
        fetch("GET", service.url("/downloads/desktop/" + kArchive + ".minisig"));
    ASSERT_EQ(signatureFile.status, 200);
    EXPECT_EQ(QByteArray::fromBase64(platform.value("signature").toString().toLatin1()),
              signatureFile.body);

    EXPECT_EQ(downloadAndVerify(service, kArchive, "downloaded.tar.gz"), 0);
    // One changed byte and minisign refuses the archive.
    QByteArray tampered = readFile(path("downloaded.tar.gz"));
    tampered[100] = char(tampered[100] ^ 0x01);
    ASSERT_TRUE(writeFile(path("downloaded.tar.gz"), tampered));
    EXPECT_NE(minisign({"-V", "-p", "key.pub", "-m", "downloaded.tar.gz"}, m_dir.path()), 0);

    // The control interface hands out the key minisign made, as a file minisign reads. Only the
    // key line is compared: minisign versions differ on zero-padding the id in the comment line.
    const HttpAnswer publicKey = fetch("GET", service.controlUrl("/control/updates/public-key"));
    ASSERT_EQ(publicKey.status, 200);
    const QByteArray servedFile = publicKey.json().value("file").toString().toLatin1();
    EXPECT_EQ(QByteArray::fromBase64(publicKey.json().value("base64").toString().toLatin1()),
              servedFile);
    const QList<QByteArray> servedLines = servedFile.split('\n');
    const QList<QByteArray> madeLines = readFile(path("key.pub")).split('\n');
    ASSERT_GE(servedLines.size(), 2);
    ASSERT_GE(madeLines.size(), 2);
    const QByteArray commentStart = "untrusted comment: minisign public key ";
    ASSERT_TRUE(servedLines[0].startsWith(commentStart));
    ASSERT_TRUE(madeLines[0].startsWith(commentStart));
    bool servedIdRead = false;
    bool madeIdRead = false;
    EXPECT_EQ(servedLines[0].mid(commentStart.size()).toULongLong(&servedIdRead, 16),
              madeLines[0].mid(commentStart.size()).toULongLong(&madeIdRead, 16));
    EXPECT_TRUE(servedIdRead && madeIdRead);
    EXPECT_EQ(servedLines[1], madeLines[1]);
    ASSERT_TRUE(writeFile(path("served.pub"), servedFile));
    ASSERT_TRUE(writeFile(path("downloaded.tar.gz"), archiveBytes));
    EXPECT_EQ(minisign({"-V", "-p", "served.pub", "-m", "downloaded.tar.gz"}, m_dir.path()), 0);
}

TEST_F(UpdateFeedTest, ControlPublishesReleasesAndRefusesUnsafeNames)
{
    FeedService service({"--update-key", path("key.sec")});
    ASSERT_TRUE(service.isRunning()) << service.log().toStdString();
    const HttpAnswer empty = fetch("GET", service.url("/downloads/desktop/latest.json"));
    EXPECT_EQ(empty.status, 404);
    EXPECT_EQ(empty.json().value("code").toString(), "updates.no_release");

    const QByteArray intel = "intel build bytes";
    const QByteArray arm = "arm build bytes";
    const auto release = [](const QString& intelName, const QByteArray& intelBytes,
                            const QByteArray& armBytes) {
        return QJsonObject{
            {"version", "0.3.0"},
            {"archives",
             QJsonArray{QJsonObject{{"target", "darwin-x86_64"},
                                    {"fileName", intelName},
                                    {"data", QString::fromLatin1(intelBytes.toBase64())}},
                        QJsonObject{{"target", "darwin-aarch64"},
                                    {"fileName", "Parlino_arm.tar.gz"},
                                    {"data", QString::fromLatin1(armBytes.toBase64())}}}}};
    };
    const HttpAnswer published = fetch("POST", service.controlUrl("/control/updates/release"),
                                       release("Parlino_x64.tar.gz", intel, arm));
    ASSERT_EQ(published.status, 200) << published.body.toStdString();
    const QJsonObject manifest = fetch("GET", service.url("/downloads/desktop/latest.json")).json();
    EXPECT_EQ(manifest.value("version").toString(), "0.3.0");
    EXPECT_TRUE(manifest.value("notes").isNull());
    EXPECT_EQ(manifest.value("platforms").toObject().size(), 2);
    EXPECT_EQ(downloadAndVerify(service, "Parlino_x64.tar.gz", "x64.tar.gz"), 0);
    EXPECT_EQ(downloadAndVerify(service, "Parlino_arm.tar.gz", "arm.tar.gz"), 0);
    // Each archive's signature covers its own bytes only.
    ASSERT_TRUE(writeFile(path("arm.tar.gz"), intel));
    EXPECT_NE(minisign({"-V", "-p", "key.pub", "-m", "arm.tar.gz"}, m_dir.path()), 0);

    // Names that would leave the feed's folder, or shadow its own files, are refused and the
    // published release stays as it was.
    const QStringList unsafe{"../evil.tar.gz",
                             "..",
                             "a/b.tar.gz",
                             "/etc/passwd",
                             ".hidden",
                             "latest.json",
                             "x.minisig",
                             "a\\..\\b",
                             "",
                             "name with space.tar.gz"};
    for (const QString& name : unsafe) {
        const HttpAnswer refused = fetch("POST", service.controlUrl("/control/updates/release"),
                                         release(name, intel, arm));
        EXPECT_EQ(refused.status, 400) << name.toStdString();
        EXPECT_EQ(refused.json().value("code").toString(), "control.release_invalid");
    }
    EXPECT_EQ(fetch("GET", service.url("/downloads/desktop/latest.json")).json(), manifest);

    // Requests that try to climb out of the feed reach nothing.
    for (const QString& attempt :
         {QStringLiteral("/downloads/desktop/..%2F..%2Fetc%2Fpasswd"),
          QStringLiteral("/downloads/desktop/%2E%2E"), QStringLiteral("/downloads/desktop/.."),
          QStringLiteral("/downloads/desktop/Parlino_x64.tar.gz%2F..%2F..%2Fkey.sec")}) {
        const HttpAnswer answer =
            fetch("GET", QUrl(service.url("/").toString().chopped(1) + attempt, QUrl::StrictMode));
        EXPECT_EQ(answer.status, 404) << attempt.toStdString();
        EXPECT_FALSE(answer.body.contains("secret key")) << attempt.toStdString();
    }

    // A withdrawn release is no longer offered.
    EXPECT_EQ(fetch("DELETE", service.controlUrl("/control/updates/release")).status, 204);
    EXPECT_EQ(fetch("GET", service.url("/downloads/desktop/latest.json")).status, 404);
    EXPECT_EQ(fetch("GET", service.url("/downloads/desktop/Parlino_arm.tar.gz")).status, 404);
}

TEST_F(UpdateFeedTest, WithoutAKeyNothingIsOfferedUnsigned)
{
    FeedService service(QStringList{});
    ASSERT_TRUE(service.isRunning()) << service.log().toStdString();
    const HttpAnswer feed = fetch("GET", service.url("/downloads/desktop/latest.json"));
    EXPECT_EQ(feed.status, 503);
    EXPECT_EQ(feed.json().value("code").toString(), "updates.feed_unavailable");
    const HttpAnswer publish =
        fetch("POST", service.controlUrl("/control/updates/release"),
              QJsonObject{{"version", "1.0.0"},
                          {"archives", QJsonArray{QJsonObject{{"target", "darwin-aarch64"},
                                                              {"fileName", "a.tar.gz"},
                                                              {"data", "YWJj"}}}}});
    EXPECT_EQ(publish.status, 409);
    EXPECT_EQ(fetch("GET", service.url("/downloads/desktop/a.tar.gz")).status, 503);
}

TEST_F(UpdateFeedTest, StartIsRefusedForUnusableUpdateOptions)
{
    ASSERT_TRUE(writeFile(path("outside.tar.gz"), "outside the folder"));
    ASSERT_TRUE(QFile::link(path("outside.tar.gz"), path("release/linked.tar.gz")));
    ASSERT_TRUE(writeFile(path("garbage.sec"), "untrusted comment: x\nnot base64 at all\n"));
    const auto releaseNaming = [this](const QString& fileName) {
        return writeFile(
            path("release/release.json"),
            QJsonDocument(
                QJsonObject{{"version", "0.2.0"},
                            {"archives", QJsonArray{QJsonObject{{"target", "darwin-aarch64"},
                                                                {"fileName", fileName}}}}})
                .toJson());
    };

    struct Case
    {
        const char* name;
        QString releaseFile; // empty: leave release.json as it is
        QStringList arguments;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"climbs out of the folder",
         "../outside.tar.gz",
         {"--update-key", path("key.sec"), "--update-dir", path("release")},
         "not a plain archive file name"},
        {"links out of the folder",
         "linked.tar.gz",
         {"--update-key", path("key.sec"), "--update-dir", path("release")},
         "not a file in the update folder"},
        {"folder without a key", {}, {"--update-dir", path("release")}, "needs --update-key"},
        {"key file that is not a key", {}, {"--update-key", path("garbage.sec")}, "cannot be used"},
        {"missing key file", {}, {"--update-key", path("absent.sec")}, "cannot be read"},
    };
    for (const Case& c : cases) {
        if (!c.releaseFile.isEmpty()) {
            ASSERT_TRUE(releaseNaming(c.releaseFile));
        }
        FeedService service(c.arguments);
        EXPECT_FALSE(service.isRunning()) << c.name;
        EXPECT_EQ(service.refusal(), 2) << c.name;
        EXPECT_TRUE(service.log().contains(QLatin1String(c.reason)))
            << c.name << ": " << service.log().toStdString();
        EXPECT_FALSE(service.log().contains(QLatin1String("outside the folder"))) << c.name;
    }
}

// Re-encrypts the key minisign made the way minisign encrypts keys (scrypt stream XOR keynum,
// secret key and checksum), at the lowest scrypt cost so the test stays quick.
QByteArray encryptKeyFile(const QByteArray& plainFile, const QByteArray& password)
{
    QByteArray raw = QByteArray::fromBase64(plainFile.split('\n').value(1));
    if (raw.size() != 158 || sodium_init() < 0)
        return {};
    raw.replace(2, 2, "Sc");
    randombytes_buf(raw.data() + 6, 32);
    const quint64 ops = crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_MIN;
    const quint64 mem = crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_MIN;
    for (int i = 0; i < 8; ++i) {
        raw[38 + i] = char((ops >> (8 * i)) & 0xff);
        raw[46 + i] = char((mem >> (8 * i)) & 0xff);
    }
    const QByteArray checked = raw.mid(0, 2) + raw.mid(54, 72);
    crypto_generichash(reinterpret_cast<unsigned char*>(raw.data()) + 126, 32,
                       reinterpret_cast<const unsigned char*>(checked.constData()),
                       size_t(checked.size()), nullptr, 0);
    QByteArray stream(104, '\0');
    if (crypto_pwhash_scryptsalsa208sha256(reinterpret_cast<unsigned char*>(stream.data()), 104,
                                           password.constData(), size_t(password.size()),
                                           reinterpret_cast<const unsigned char*>(raw.data()) + 6,
                                           ops, size_t(mem)) != 0)
        return {};
    for (int i = 0; i < 104; ++i)
        raw[54 + i] = char(raw[54 + i] ^ stream[i]);
    return "untrusted comment: minisign encrypted secret key\n" + raw.toBase64() + '\n';
}

TEST_F(UpdateFeedTest, EncryptedKeyOpensOnlyWithItsPassword)
{
    const QByteArray encrypted = encryptKeyFile(readFile(path("key.sec")), "correct horse");
    ASSERT_FALSE(encrypted.isEmpty());
    ASSERT_TRUE(writeFile(path("encrypted.sec"), encrypted));
    writeRelease(QJsonObject{{"version", "0.2.0"},
                             {"archives", QJsonArray{QJsonObject{{"target", "darwin-aarch64"},
                                                                 {"fileName", kArchive}}}}},
                 "encrypted key release");

    for (const QByteArray& wrong : {QByteArray(), QByteArray("correct hors")}) {
        FeedService refused({"--update-key", path("encrypted.sec")}, wrong);
        EXPECT_FALSE(refused.isRunning());
        EXPECT_EQ(refused.refusal(), 2);
        EXPECT_TRUE(refused.log().contains(wrong.isEmpty() ? "no password" : "wrong password"))
            << refused.log().toStdString();
    }
    FeedService service({"--update-key", path("encrypted.sec"), "--update-dir", path("release")},
                        "correct horse");
    ASSERT_TRUE(service.isRunning()) << service.log().toStdString();
    EXPECT_FALSE(service.log().contains("correct horse"));
    EXPECT_EQ(downloadAndVerify(service, kArchive, "encrypted.tar.gz"), 0);
}

} // namespace
