// Self-updates against the real local service's signed feed, into a temporary per-user
// installation: what the interface hears, what is on disk afterwards, and what the new version
// has to say for itself.

#include "host/updater/Updater.h"

#include "LocalServiceProcess.h"
#include "TestUtil.h"
#include "host/HostEvents.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace parlino;
using namespace parlino::host;
using namespace std::chrono_literals;
using parlino::test::LocalServiceProcess;
using parlino::test::waitUntil;

namespace {

namespace texts = updater_texts;

int run(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner);
    return true;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A program that says `version` on the report socket, as a started client does.
QByteArray reportingProgram(const QByteArray& version)
{
    return "#!/bin/sh\nexec python3 -c 'import os,socket\n"
           "s=socket.socket(socket.AF_UNIX)\n"
           "s.connect(os.environ[\"PARLINO_UPDATE_REPORT\"])\n"
           "s.sendall(b\"" +
           version + "\\n\")'\n";
}

struct Event
{
    QString kind;
    QJsonValue version, contentLength, chunkLength, downloadedBytes;
};

class UpdaterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(run("minisign", {"-G", "-W", "-p", "feed.pub", "-s", "feed.key"}, m_dir.path()),
                  0);
        ASSERT_EQ(run("minisign", {"-G", "-W", "-p", "other.pub", "-s", "other.key"}, m_dir.path()),
                  0);
        LocalServiceProcess::Options options;
        options.extraArguments = {"--update-key", m_dir.filePath("feed.key")};
        m_service = std::make_unique<LocalServiceProcess>(options);
        ASSERT_TRUE(m_service->isRunning()) << m_service->startupLog().toStdString();

        // The installation this process runs from.
        m_root = m_dir.filePath("data/parlino");
        ASSERT_TRUE(writeFile(m_root + "/versions/0.1.5/bin/parlino", "#!/bin/sh\n", true));
        ASSERT_TRUE(QFile::link("versions/0.1.5", m_root + "/current"));

        m_settings.endpoint = m_service->url("/downloads/desktop/latest.json");
        m_settings.publicKey = readFile(m_dir.filePath("feed.pub")).toBase64();
        m_settings.runningVersion = "0.1.5";
        m_settings.installRoot = m_root;
        m_settings.runningExecutable = m_root + "/versions/0.1.5/bin/parlino";
        m_settings.allowLoopbackHttp = true;
        m_settings.reportTimeout = 10s;

        m_events.listen(kUpdaterProgressEvent, [this](const QJsonObject& payload) {
            m_heard.append({payload.value("kind").toString(), payload.value("version"),
                            payload.value("contentLength"), payload.value("chunkLength"),
                            payload.value("downloadedBytes")});
        });
        RestartHooks hooks;
        hooks.releaseInstance = [this] { ++m_released; };
        hooks.reclaimInstance = [this] { ++m_reclaimed; };
        hooks.windowHidden = [] { return false; };
        hooks.quit = [this] { ++m_quits; };
        m_updater = std::make_unique<Updater>(m_network, m_events, std::move(hooks),
                                              [this] { return m_settings; });
    }

    // A release tree as a tar.gz archive, made by the system's tar.
    QByteArray archiveOf(const QByteArray& program, const QStringList& extraTarArguments = {})
    {
        const QString tree = m_dir.filePath("tree-" + QString::number(++m_trees));
        EXPECT_TRUE(writeFile(tree + "/bin/parlino", program, true));
        // Bytes that do not compress, so the archive comes in several pieces.
        QByteArray data(300000, '\0');
        QRandomGenerator random(m_trees);
        random.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
        EXPECT_TRUE(writeFile(tree + "/lib/parlino/data.bin", data));
        const QString archive = tree + ".tar.gz";
        EXPECT_EQ(run("tar",
                      QStringList{"-czf", archive, "-C", tree} + extraTarArguments +
                          QStringList{"bin", "lib"},
                      m_dir.path()),
                  0);
        return readFile(archive);
    }

    void publish(const QString& version, const QByteArray& archive)
    {
        const auto answer = m_service->control(
            "POST", "/control/updates/release",
            QJsonObject{{"version", version},
                        {"notes", "Faster start"},
                        {"pubDate", "2026-12-01T10:00:00Z"},
                        {"archives", QJsonArray{QJsonObject{
                                         {"target", "linux-x86_64"},
                                         {"fileName", "Parlino_" + version + "_x86_64.tar.gz"},
                                         {"data", QString::fromLatin1(archive.toBase64())}}}}});
        ASSERT_EQ(answer.status, 200) << answer.json.toString().toStdString();
    }

    CommandResult check() { return QCoro::waitFor(m_updater->check()); }
    CommandResult install() { return QCoro::waitFor(m_updater->install()); }

    QString current() const { return QFileInfo(m_root + "/current").symLinkTarget(); }
    QString versionFolder(const QString& v) const
    {
        return QFileInfo(m_root + "/versions/" + v).absoluteFilePath();
    }
    // Whatever the installation holds beside its version folders and `current`.
    QStringList strayFiles() const
    {
        QStringList stray = QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                   QDir::Hidden | QDir::System);
        stray.removeAll("versions");
        stray.removeAll("current");
        for (const QString& v :
             QDir(m_root + "/versions")
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            if (v.startsWith('.'))
                stray << "versions/" + v;
        return stray;
    }
    QStringList kinds() const
    {
        QStringList list;
        for (const Event& e : m_heard)
            list << e.kind;
        list.removeDuplicates();
        return list;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<LocalServiceProcess> m_service;
    QString m_root;
    UpdaterSettings m_settings;
    QNetworkAccessManager m_network;
    HostEvents m_events;
    QList<Event> m_heard;
    int m_released = 0, m_reclaimed = 0, m_quits = 0, m_trees = 0;
    std::unique_ptr<Updater> m_updater;
};

} // namespace

TEST(UpdaterSettingsTest, TheLimitsAreTwelveSecondsForTheLookupAndThirtyForTheReport)
{
    const UpdaterSettings settings;
    EXPECT_EQ(settings.lookupTimeout, 12000ms);
    EXPECT_EQ(settings.reportTimeout, 30000ms);
    EXPECT_EQ(settings.target, "linux-x86_64");
    EXPECT_FALSE(settings.allowLoopbackHttp);
}

TEST_F(UpdaterTest, OnlyANewerReleaseIsOffered)
{
    // No release at all: the feed answers 404.
    CommandResult none = check();
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, texts::kCheckFailed);

    publish("0.1.5", archiveOf(reportingProgram("0.1.5")));
    none = check();
    ASSERT_TRUE(none.ok) << none.error.toStdString();
    EXPECT_TRUE(none.value.isNull());
    EXPECT_EQ(install().error, texts::kNoUpdate);
    EXPECT_TRUE(m_heard.isEmpty());

    publish("0.2.0", archiveOf(reportingProgram("0.2.0")));
    const CommandResult offered = check();
    ASSERT_TRUE(offered.ok) << offered.error.toStdString();
    const QJsonObject info = offered.value.toObject();
    EXPECT_EQ(info.keys(), (QStringList{"currentVersion", "notes", "pubDate", "version"}));
    EXPECT_EQ(info.value("version"), "0.2.0");
    EXPECT_EQ(info.value("currentVersion"), "0.1.5");
    EXPECT_EQ(info.value("notes"), "Faster start");
    EXPECT_TRUE(info.value("pubDate").toString().startsWith("2026-12-01 10:00:00"));
    // A check installs nothing.
    EXPECT_EQ(current(), versionFolder("0.1.5"));
}

TEST_F(UpdaterTest, ASlowFeedEndsTheLookupAtTheLimit)
{
    m_settings.lookupTimeout = 300ms;
    publish("0.2.0", archiveOf(reportingProgram("0.2.0")));
    ASSERT_LT(m_service
                  ->control("POST", "/control/inject",
                            QJsonObject{{"path", "/downloads/desktop/latest.json"},
                                        {"status", 200},
                                        {"body", QJsonObject{}},
                                        {"delayMs", 3000}})
                  .status,
              300);
    EXPECT_EQ(check().error, texts::kCheckTimedOut);
    EXPECT_EQ(install().error, texts::kLookupTimedOut);
    EXPECT_TRUE(m_heard.isEmpty());
}

TEST_F(UpdaterTest, AnInstallStreamsVerifiesSwapsAndHandsOverToTheNewVersion)
{
    const QByteArray archive = archiveOf(reportingProgram("0.2.0"));
    publish("0.2.0", archive);
    const CommandResult result = install();
    ASSERT_TRUE(result.ok) << result.error.toStdString();

    ASSERT_GE(m_heard.size(), 3);
    EXPECT_EQ(kinds(), (QStringList{"started", "progress", "finished"}));
    const Event& first = m_heard.first();
    EXPECT_EQ(first.version, "0.2.0");
    EXPECT_EQ(first.contentLength.toInteger(), archive.size());
    EXPECT_TRUE(first.chunkLength.isNull());
    EXPECT_EQ(first.downloadedBytes.toInteger(), 0);
    qint64 total = 0;
    for (qsizetype i = 1; i + 1 < m_heard.size(); ++i) {
        const Event& e = m_heard.at(i);
        ASSERT_EQ(e.kind, "progress");
        total += e.chunkLength.toInteger();
        EXPECT_EQ(e.downloadedBytes.toInteger(), total);
        EXPECT_EQ(e.contentLength.toInteger(), archive.size());
    }
    EXPECT_EQ(total, archive.size());
    const Event& last = m_heard.last();
    EXPECT_EQ(last.kind, "finished");
    EXPECT_TRUE(last.contentLength.isNull() && last.chunkLength.isNull() &&
                last.downloadedBytes.isNull());

    EXPECT_EQ(current(), versionFolder("0.2.0"));
    EXPECT_EQ(readFile(m_root + "/current/lib/parlino/data.bin").size(), 300000);
    EXPECT_TRUE(QFileInfo::exists(versionFolder("0.1.5")));
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(' ').toStdString();
    EXPECT_EQ(m_released, 1);
    EXPECT_EQ(m_reclaimed, 0);
    EXPECT_EQ(m_quits, 1);
}

TEST_F(UpdaterTest, ANewVersionThatFailsToReportIsRolledBack)
{
    struct Case
    {
        const char* what;
        QByteArray program;
    };
    const Case cases[] = {
        {"exits at once", "#!/bin/sh\nexit 3\n"},
        {"reports another version", reportingProgram("0.1.9")},
    };
    int attempt = 0;
    for (const Case& c : cases) {
        m_heard.clear();
        publish(QString("0.2.%1").arg(++attempt), archiveOf(c.program));
        const CommandResult result = install();
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(result.error, texts::kInstallFailed) << c.what;
        EXPECT_EQ(kinds(), (QStringList{"started", "progress", "finished", "error"})) << c.what;
        EXPECT_EQ(current(), versionFolder("0.1.5")) << c.what;
        EXPECT_FALSE(QFileInfo::exists(versionFolder(QString("0.2.%1").arg(attempt)))) << c.what;
        EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(' ').toStdString();
        EXPECT_EQ(m_reclaimed, attempt) << c.what;
    }
    EXPECT_EQ(m_quits, 0);
}

TEST_F(UpdaterTest, SilenceFromTheNewVersionIsAFailureToo)
{
    m_settings.reportTimeout = 500ms;
    publish("0.2.0", archiveOf("#!/bin/sh\nsleep 5\n"));
    EXPECT_EQ(install().error, texts::kInstallFailed);
    EXPECT_EQ(current(), versionFolder("0.1.5"));
    EXPECT_EQ(m_quits, 0);
}

TEST_F(UpdaterTest, AnArchiveSignedWithAnotherKeyIsNeverUnpacked)
{
    m_settings.publicKey = readFile(m_dir.filePath("other.pub")).toBase64();
    publish("0.2.0", archiveOf(reportingProgram("0.2.0")));
    EXPECT_EQ(install().error, texts::kInstallFailed);
    EXPECT_EQ(kinds(), (QStringList{"started", "progress", "finished", "error"}));
    EXPECT_EQ(m_heard.last().kind, "error");
    EXPECT_EQ(current(), versionFolder("0.1.5"));
    EXPECT_FALSE(QFileInfo::exists(versionFolder("0.2.0")));
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(' ').toStdString();
    EXPECT_EQ(m_released, 0);
}

TEST_F(UpdaterTest, AHostileArchiveIsRefusedAndTheTreeStaysAsItWas)
{
    // Signed by the feed's own key, but with an absolute name in it.
    const QString planted = m_dir.filePath("planted");
    ASSERT_TRUE(writeFile(planted, "x"));
    publish("0.2.0", archiveOf(reportingProgram("0.2.0"), {"-P", planted}));
    QFile::remove(planted);
    EXPECT_EQ(install().error, texts::kInstallFailed);
    EXPECT_FALSE(QFileInfo::exists(planted));
    EXPECT_EQ(current(), versionFolder("0.1.5"));
    EXPECT_FALSE(QFileInfo::exists(versionFolder("0.2.0")));
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(' ').toStdString();
}

TEST_F(UpdaterTest, TwoInstallsAtOnceShareOneDownload)
{
    publish("0.2.0", archiveOf(reportingProgram("0.2.0")));
    m_service->control("DELETE", "/control/requests");
    std::optional<CommandResult> first, second;
    auto a = [](Updater& u, std::optional<CommandResult>& out) -> QCoro::Task<> {
        out = co_await u.install();
    }(*m_updater, first);
    auto b = [](Updater& u, std::optional<CommandResult>& out) -> QCoro::Task<> {
        out = co_await u.install();
    }(*m_updater, second);
    ASSERT_TRUE(waitUntil([&] { return first && second; }, 20000));
    EXPECT_TRUE(first->ok && second->ok);
    int downloads = 0;
    for (const QJsonValue& entry : m_service->control("GET", "/control/requests").json.toArray()) {
        if (entry.toObject().value("path").toString().endsWith("_x86_64.tar.gz"))
            ++downloads;
    }
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(std::count_if(m_heard.begin(), m_heard.end(),
                            [](const Event& e) { return e.kind == "started"; }),
              1);
    EXPECT_EQ(m_quits, 1);
}

TEST_F(UpdaterTest, AProgramOutsideAPerUserInstallationIsNotUpdated)
{
    publish("0.2.0", archiveOf(reportingProgram("0.2.0")));
    m_settings.runningExecutable = m_dir.filePath("build/parlino");
    EXPECT_EQ(check().error, texts::kConfigInvalid);
    EXPECT_EQ(install().error, texts::kConfigInvalid);
    m_settings.runningExecutable = m_root + "/versions/0.1.5/bin/parlino";
    m_settings.publicKey = "not a key";
    EXPECT_EQ(check().error, texts::kConfigInvalid);
    EXPECT_TRUE(m_heard.isEmpty());
    EXPECT_EQ(current(), versionFolder("0.1.5"));
    EXPECT_TRUE(strayFiles().isEmpty());
}

TEST_F(UpdaterTest, AnArchiveWithoutALengthReportsNoTotal)
{
    publish("0.2.0", archiveOf(reportingProgram("0.2.0")));
    ASSERT_LT(m_service
                  ->control("POST", "/control/inject",
                            QJsonObject{{"path", "/downloads/desktop/Parlino_0.2.0_x86_64.tar.gz"},
                                        {"withoutLength", true},
                                        {"pieceDelayMs", 20}})
                  .status,
              300);
    const CommandResult result = install();
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    ASSERT_GE(m_heard.size(), 4);
    EXPECT_EQ(kinds(), (QStringList{"started", "progress", "finished"}));
    for (const Event& e : m_heard)
        EXPECT_TRUE(e.contentLength.isNull()) << e.kind.toStdString();
    // Slowed down, the archive came in more than one piece.
    EXPECT_GE(std::count_if(m_heard.begin(), m_heard.end(),
                            [](const Event& e) { return e.kind == "progress"; }),
              2);
    EXPECT_EQ(current(), versionFolder("0.2.0"));
}
