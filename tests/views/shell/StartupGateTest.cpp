// The startup update gate over a scripted host: which phase it shows and what it says, from the
// host's answers and progress events. The host side itself runs against the local service's feed
// in updater_integration_test.

#include "TestUtil.h"
#include "actions/Actions.h"
#include "context/AppContext.h"
#include "i18n/Dictionary.h"
#include "i18n/Format.h"
#include "i18n/Language.h"
#include "service/SecretStore.h"
#include "state/AppState.h"
#include "state/settings/SettingsStore.h"
#include "views/shell/StartupUpdateModel.h"

#include <QCoro/QCoroSignal>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

using namespace parlino;
using actions::HostCommandAnswer;
using parlino::test::waitUntil;

namespace {

// Answers each command when the test says so.
class ScriptedHost : public QObject
{
    Q_OBJECT
public:
    // Whoever still waits is let go with a failure (once the event loop runs).
    void close()
    {
        m_closing = true;
        emit answered();
    }

    actions::UpdaterHost host()
    {
        actions::UpdaterHost h;
        h.invoke = [this](QString command) { return answer(std::move(command)); };
        h.listenProgress = [this](std::function<void(const QJsonObject&)> handler) {
            m_listeners[++m_next] = std::move(handler);
            return m_next;
        };
        h.unlisten = [this](int id) { m_listeners.remove(id); };
        return h;
    }

    QCoro::Task<HostCommandAnswer> answer(QString command)
    {
        asked << command;
        // The newest caller of a command gets its answer; older ones, from a cancelled run, fail.
        const int ticket = m_waiting[command] = ++m_next;
        QPointer<ScriptedHost> self = this;
        while (self && !m_closing && m_waiting.value(command) == ticket &&
               !m_answers.contains(command))
            co_await qCoro(this, &ScriptedHost::answered);
        if (!self || m_closing || m_waiting.value(command) != ticket)
            co_return HostCommandAnswer{};
        m_waiting.remove(command);
        co_return m_answers.take(command);
    }
    void reply(const QString& command, HostCommandAnswer answer)
    {
        m_answers.insert(command, std::move(answer));
        emit answered();
    }
    void progress(const QJsonObject& payload)
    {
        for (const auto& listener : std::as_const(m_listeners))
            listener(payload);
    }
    int listeners() const { return int(m_listeners.size()); }

    QStringList asked;

signals:
    void answered();

private:
    QMap<QString, HostCommandAnswer> m_answers;
    QMap<QString, int> m_waiting;
    bool m_closing = false;
    QMap<int, std::function<void(const QJsonObject&)>> m_listeners;
    int m_next = 0;
};

QJsonObject event(const char* kind, QJsonValue length = QJsonValue::Null,
                  QJsonValue chunk = QJsonValue::Null, QJsonValue downloaded = QJsonValue::Null)
{
    return {{"kind", kind},
            {"version", "0.2.0"},
            {"contentLength", length},
            {"chunkLength", chunk},
            {"downloadedBytes", downloaded}};
}

const QJsonObject kOffer{{"version", "0.2.0"},
                         {"currentVersion", "0.1.5"},
                         {"notes", "  Faster start  "},
                         {"pubDate", QJsonValue::Null}};

class StartupGateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        i18n::setSystemLanguageSource([] { return std::optional<QString>("en-US"); });
        state::SettingsStore::shared().setLocalePreference(QStringLiteral("en"));
        context::Desktop desktop;
        desktop.updater = m_host.host();
        m_app = std::make_unique<context::AppContext>(m_secrets, std::move(desktop));
        m_model = std::make_unique<views::StartupUpdateModel>(m_app->views());
    }
    void TearDown() override
    {
        m_host.close();
        waitUntil([] { return false; }, 50);
        m_model.reset();
        m_app.reset();
        i18n::setSystemLanguageSource({});
    }

    actions::UpdaterActions& gate() { return m_app->actions().updater(); }
    QString t(const char* key) { return i18n::translate(QString::fromLatin1(key)); }

    service::MemorySecretStore m_secrets;
    ScriptedHost m_host;
    std::unique_ptr<context::AppContext> m_app;
    std::unique_ptr<views::StartupUpdateModel> m_model;
};

} // namespace

TEST(GateBytesTest, SizesArePrintedInSteps)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0 B"},
        {-5, "0 B"},
        {std::nan(""), "0 B"},
        {512, "512 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1572864, "1.5 MB"},
        {1073741824.0 * 3, "3.0 GB"},
        {1073741824.0 * 4096, "4096.0 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(i18n::formatGateBytes(bytes), text) << bytes;
}

TEST_F(StartupGateTest, NoUpdateOrAFailedCheckClosesTheGateSilently)
{
    // Up from the first frame, with the check under way.
    EXPECT_TRUE(m_model->shown());
    EXPECT_EQ(m_model->phase(), "checking");
    EXPECT_EQ(m_model->title(), t("app.updater.prepareTitle"));
    EXPECT_EQ(m_model->detail(), t("app.updater.startupChecking"));
    EXPECT_EQ(m_model->meta(), t("app.updater.metaChecking"));
    EXPECT_EQ(m_model->barPercent(), -1);
    EXPECT_TRUE(m_model->canSkip());
    EXPECT_FALSE(m_model->canRetry());
    EXPECT_EQ(m_host.asked, QStringList{"check_for_app_update"});

    m_host.reply("check_for_app_update", {true, QJsonValue::Null, {}});
    ASSERT_TRUE(waitUntil([&] { return !m_model->shown(); }));
    EXPECT_EQ(m_host.asked, QStringList{"check_for_app_update"});

    gate().runStartupGate();
    EXPECT_TRUE(m_model->shown());
    m_host.reply("check_for_app_update", {false, {}, "Güncelleme kontrolü yapılamadı."});
    ASSERT_TRUE(waitUntil([&] { return !m_model->shown(); }));
    EXPECT_TRUE(m_app->state().toasts.toasts().isEmpty());
}

TEST_F(StartupGateTest, AnOfferInstallsAtOnceAndFollowsTheDownload)
{
    m_host.reply("check_for_app_update", {true, kOffer, {}});
    ASSERT_TRUE(waitUntil([&] { return m_host.asked.contains("install_app_update"); }));
    EXPECT_EQ(m_model->phase(), "downloading");
    EXPECT_EQ(m_model->title(), "Updating Parlino · v0.2.0");
    EXPECT_EQ(m_model->detail(), "Faster start");
    EXPECT_EQ(m_model->barPercent(), 8);
    EXPECT_FALSE(m_model->canSkip() || m_model->canRetry());

    m_host.progress(event("started", 2097152, QJsonValue::Null, 0));
    EXPECT_EQ(m_model->detail(), t("app.updater.downloading"));
    m_host.progress(event("progress", 2097152, 1572864, 1572864));
    EXPECT_EQ(m_model->detail(), "1.5 MB / 2.0 MB downloaded");
    EXPECT_EQ(m_model->barPercent(), 75);
    EXPECT_EQ(m_model->meta(), "75% completed");
    m_host.progress(event("finished"));
    EXPECT_EQ(m_model->barPercent(), 100);
    EXPECT_EQ(m_model->detail(), t("app.updater.finishing"));

    // The installation failing: the gate's own text, with Retry and Skip.
    m_host.reply("install_app_update", {false, {}, "Güncelleme indirilemedi veya kurulamadı."});
    ASSERT_TRUE(waitUntil([&] { return m_model->phase() == "error"; }));
    EXPECT_EQ(m_model->title(), t("app.updater.errorTitle"));
    EXPECT_EQ(m_model->detail(), t("app.updater.downloadFailed"));
    EXPECT_EQ(m_model->meta(), t("app.updater.metaError"));
    EXPECT_TRUE(m_model->canRetry() && m_model->canSkip());

    // Retry checks again from the start; events of the old run are no longer heard.
    m_model->retry();
    EXPECT_EQ(m_model->phase(), "checking");
    EXPECT_EQ(m_host.listeners(), 1);
    EXPECT_EQ(m_host.asked.count("check_for_app_update"), 2);
    m_model->skip();
    EXPECT_FALSE(m_model->shown());
}

TEST_F(StartupGateTest, WithoutATotalOnlyTheDownloadedSizeIsShown)
{
    m_host.reply("check_for_app_update", {true, kOffer, {}});
    ASSERT_TRUE(waitUntil([&] { return m_host.asked.contains("install_app_update"); }));
    m_host.progress(event("started"));
    m_host.progress(event("progress", QJsonValue::Null, 1536, 1536));
    EXPECT_EQ(m_model->detail(), "1.5 KB downloaded");
    EXPECT_EQ(m_model->barPercent(), -1);
    EXPECT_EQ(m_model->meta(), t("app.updater.metaPreparing"));
}

TEST_F(StartupGateTest, SkippingWhileCheckingStillInstallsAnUpdateFoundLater)
{
    m_model->skip();
    EXPECT_FALSE(m_model->shown());
    m_host.reply("check_for_app_update", {true, kOffer, {}});
    ASSERT_TRUE(waitUntil([&] { return m_model->phase() == "downloading"; }));
    EXPECT_TRUE(m_host.asked.contains("install_app_update"));
}

TEST_F(StartupGateTest, TheSafetyTimerClosesOnlyAGateThatFoundNothing)
{
    gate().setSafetyTimeout(100);
    gate().runStartupGate();
    ASSERT_TRUE(waitUntil([&] { return !m_model->shown(); }, 2000));

    gate().runStartupGate();
    m_host.reply("check_for_app_update", {true, kOffer, {}});
    ASSERT_TRUE(waitUntil([&] { return m_model->phase() == "downloading"; }));
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(m_model->phase(), "downloading");
}

#include "StartupGateTest.moc"
