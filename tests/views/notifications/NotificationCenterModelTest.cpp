// The notification center's view model against the real local service: hub notifications reach
// the launcher and the list, marking read reaches the service, and opening an entry navigates.

#include "views/notifications/NotificationCenterModel.h"

#include "LocalServiceProcess.h"
#include "TestUtil.h"
#include "context/AppContext.h"
#include "i18n/Language.h"
#include "service/Endpoints.h"
#include "service/SecretStore.h"
#include "service/rest/AuthApi.h"
#include "service/rest/NotificationApi.h"
#include "state/settings/SettingsStore.h"
#include "views/workspace/WorkspaceModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

using namespace parlino;
using parlino::test::LocalServiceProcess;
using parlino::test::waitUntil;
using parlino::views::NotificationCenterModel;
using parlino::views::NotificationListModel;

namespace {

class NotificationCenterModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        i18n::setSystemLanguageSource([] { return std::optional<QString>("en-US"); });
        state::SettingsStore::shared().setLocalePreference(QStringLiteral("en"));
        m_service = std::make_unique<LocalServiceProcess>();
        ASSERT_TRUE(m_service->isRunning()) << m_service->startupLog().toStdString();
        service::Endpoints::overrideOrigins(m_service->origin(), m_service->origin());
        m_app = std::make_unique<context::AppContext>(m_secrets);
        signIn();
        m_center = std::make_unique<NotificationCenterModel>(m_app->views());
        m_center->setLanguage(QStringLiteral("en"));
    }

    void TearDown() override
    {
        m_center.reset();
        m_workspace.reset();
        if (m_app)
            QCoro::waitFor(m_app->hub().stopSignalR());
        m_app.reset();
        m_service.reset();
        i18n::setSystemLanguageSource({});
    }

    void signIn()
    {
        // waitFor needs a default-constructible answer; Result has none.
        std::optional<service::Result<service::SessionResponse>> answer;
        QCoro::waitFor(
            [](service::ApiClient& api, QString name, QString password,
               std::optional<service::Result<service::SessionResponse>>& out) -> QCoro::Task<> {
                out = co_await service::authApi::login(api, name, password);
            }(m_app->api(), m_service->demoIdentifier(), m_service->demoPassword(), answer));
        ASSERT_TRUE(answer && answer->ok());
        m_app->state().auth.setAuth(answer->value().user, answer->value().accessToken,
                                    answer->value().refreshToken);
        m_userId = answer->value().user.id;
    }

    void startHub() { QCoro::waitFor(m_app->hub().startSignalR()); }

    // The workspace as the page runs it: loaded, first server selected.
    void startWorkspace()
    {
        m_workspace = std::make_unique<views::WorkspaceModel>(m_app->views());
        m_workspace->start();
        ASSERT_TRUE(waitUntil([&] { return !m_workspace->loading(); }, 10000));
        ASSERT_TRUE(
            waitUntil([&] { return m_app->state().servers.activeChannelId().has_value(); }));
    }

    // What the workspace's start-up load puts into the store.
    void loadCenter()
    {
        std::optional<service::Result<service::notificationApi::CenterAnswers>> center;
        QCoro::waitFor(
            [](service::ApiClient& api,
               std::optional<service::Result<service::notificationApi::CenterAnswers>>& out)
                -> QCoro::Task<> {
                out = co_await service::notificationApi::getCenter(api);
            }(m_app->api(), center));
        ASSERT_TRUE(center && center->ok());
        m_app->state().notifications.applyCenterAnswers(center->value());
    }

    QString tokenOf(const QString& identifier)
    {
        const auto answer = m_service->service(
            "POST", "/api/auth/login",
            QJsonObject{{"identifier", identifier}, {"password", m_service->demoPassword()}});
        EXPECT_EQ(answer.status, 200);
        return answer.json.toObject().value("accessToken").toString();
    }

    std::pair<QString, QString> channelNamed(const QString& serverName, const QString& name)
    {
        const QString bearer = tokenOf(m_service->demoIdentifier());
        for (const QJsonValue& server :
             m_service->service("GET", "/api/servers", {}, bearer).json.toArray()) {
            if (server["name"].toString() != serverName)
                continue;
            const QString serverId = server["id"].toString();
            for (const QJsonValue& channel :
                 m_service->service("GET", "/api/servers/" + serverId + "/channels", {}, bearer)
                     .json.toArray()) {
                if (channel["name"].toString() == name)
                    return {serverId, channel["id"].toString()};
            }
        }
        return {};
    }

    // Ada mentions the demo user in the channel; answers the message id.
    QString mentionFromAda(const QString& channelId)
    {
        const auto sent = m_service->service(
            "POST", "/api/channels/" + channelId + "/messages",
            QJsonObject{{"content", "<@" + m_userId + "> the build is green"}}, tokenOf("ada"));
        EXPECT_EQ(sent.status, 201) << sent.json.toString().toStdString();
        return sent.json.toObject().value("id").toString();
    }

    int serviceUnread()
    {
        return m_service
            ->service("GET", "/api/notifications/unread-count", {},
                      tokenOf(m_service->demoIdentifier()))
            .json.toObject()
            .value("unreadCount")
            .toInt();
    }

    bool readOnService(const QString& notificationId)
    {
        const auto listed = m_service->service("GET", "/api/notifications", {},
                                               tokenOf(m_service->demoIdentifier()));
        const QJsonArray all = listed.json.isArray()
                                   ? listed.json.toArray()
                                   : listed.json.toObject().value("notifications").toArray();
        for (const QJsonValue& n : all) {
            if (n["id"].toString() == notificationId)
                return n["isRead"].toBool();
        }
        return false;
    }

    int markReadRequests()
    {
        int count = 0;
        for (const QJsonValue& r : m_service->control("GET", "/control/requests").json.toArray()) {
            if (r["method"].toString() == QLatin1String("POST") &&
                r["path"].toString().endsWith(QLatin1String("/notifications/read")))
                ++count;
        }
        return count;
    }

    QVariant entryData(int row, NotificationListModel::Role role)
    {
        NotificationListModel* list = m_center->entries();
        return list->data(list->index(row), role);
    }

    void open(const QString& notificationId)
    {
        QCoro::waitFor(m_center->openEntryTask(notificationId));
    }

    service::MemorySecretStore m_secrets;
    std::unique_ptr<LocalServiceProcess> m_service;
    std::unique_ptr<context::AppContext> m_app;
    std::unique_ptr<views::WorkspaceModel> m_workspace;
    std::unique_ptr<NotificationCenterModel> m_center;
    QString m_userId;
};

TEST_F(NotificationCenterModelTest, AMentionFromAnotherMemberRaisesTheCountAndIsListedFirst)
{
    startHub();
    ASSERT_EQ(m_center->unreadCount(), 0);
    EXPECT_EQ(m_center->badgeText(), "");
    EXPECT_FALSE(m_center->hasUnread());

    const auto [serverId, general] = channelNamed("Parlino Lounge", "general");
    const QString messageId = mentionFromAda(general);
    ASSERT_TRUE(waitUntil([&] { return m_center->entries()->count() == 1; }));
    // The service's count arrives with the record and covers the seeded unread ones too.
    ASSERT_TRUE(waitUntil([&] { return m_center->unreadCount() == serviceUnread(); }));
    EXPECT_GE(m_center->unreadCount(), 1);
    EXPECT_TRUE(m_center->hasUnread());
    EXPECT_EQ(m_center->badgeText(), QString::number(m_center->unreadCount()));
    EXPECT_TRUE(m_center->canMarkAllRead());

    EXPECT_TRUE(entryData(0, NotificationListModel::UnreadRole).toBool());
    EXPECT_EQ(entryData(0, NotificationListModel::KindLabelRole).toString(), "Mention");
    EXPECT_EQ(entryData(0, NotificationListModel::HeadlineRole).toString(),
              "Ada Lovelace mentioned you");
    // No server's members are loaded here, so the token reads as the fallback name.
    EXPECT_EQ(entryData(0, NotificationListModel::PreviewRole).toString(),
              "@mention the build is green");
    EXPECT_EQ(entryData(0, NotificationListModel::ContextLineRole).toString(),
              "Parlino Lounge • #general");
    EXPECT_EQ(entryData(0, NotificationListModel::AvatarInitialRole).toString(), "A");
    EXPECT_FALSE(messageId.isEmpty());
}

TEST_F(NotificationCenterModelTest, OpeningAnUnreadMentionMarksItReadAndGoesToTheMessage)
{
    startWorkspace();
    startHub();
    loadCenter();
    const auto [retro, chat] = channelNamed("Retro Computing", "chat");
    ASSERT_FALSE(chat.isEmpty());
    // The first server is shown, so the mention is elsewhere.
    ASSERT_NE(m_app->state().servers.activeServerId(), retro);
    const QString messageId = mentionFromAda(chat);
    ASSERT_TRUE(waitUntil([&] {
        return entryData(0, NotificationListModel::ContextLineRole).toString() ==
               "Retro Computing • #chat";
    }));
    ASSERT_TRUE(waitUntil([&] { return m_center->unreadCount() == serviceUnread(); }));
    const int before = m_center->unreadCount();
    const QString id = entryData(0, NotificationListModel::IdRole).toString();

    open(id);

    EXPECT_EQ(m_center->unreadCount(), before - 1);
    EXPECT_FALSE(entryData(0, NotificationListModel::UnreadRole).toBool());
    EXPECT_TRUE(waitUntil([&] { return readOnService(id); }));
    EXPECT_EQ(m_app->state().servers.activeServerId(), retro);
    EXPECT_EQ(m_app->state().servers.activeChannelId(), chat);
    EXPECT_EQ(m_app->state().servers.activeTextChannelId(), chat);
    EXPECT_EQ(m_workspace->workspace(), views::WorkspaceModel::ServerSpace);
    const auto jump = m_app->state().messages.pendingJumpTarget();
    ASSERT_TRUE(jump.has_value());
    EXPECT_EQ(*jump, (state::JumpTarget{retro, chat, messageId, state::JumpSource::Notification}));
}

TEST_F(NotificationCenterModelTest, OpeningAReadEntrySendsNoMarkReadRequest)
{
    startWorkspace();
    loadCenter();
    int row = 0;
    while (row < m_center->entries()->count() &&
           !entryData(row, NotificationListModel::UnreadRole).toBool())
        ++row;
    ASSERT_LT(row, m_center->entries()->count()) << "the demo data has unread notifications";
    const QString id = entryData(row, NotificationListModel::IdRole).toString();
    m_service->control("DELETE", "/control/requests");
    open(id);
    ASSERT_TRUE(waitUntil([&] { return readOnService(id); }));
    EXPECT_EQ(markReadRequests(), 1);

    m_service->control("DELETE", "/control/requests");
    const int unread = m_center->unreadCount();
    open(id);
    // Let any request the open may have started arrive before counting.
    m_service->service("GET", "/api/notifications/unread-count", {},
                       tokenOf(m_service->demoIdentifier()));
    EXPECT_EQ(markReadRequests(), 0);
    EXPECT_EQ(m_center->unreadCount(), unread);
}

TEST_F(NotificationCenterModelTest, OpeningAConversationEntrySelectsTheConversation)
{
    startWorkspace();
    loadCenter();
    int row = -1;
    QString conversationId;
    for (int i = 0; i < m_center->entries()->count(); ++i) {
        const auto* n = m_app->state().notifications.notification(
            entryData(i, NotificationListModel::IdRole).toString());
        if (n && n->conversationId) {
            row = i;
            conversationId = *n->conversationId;
            break;
        }
    }
    ASSERT_GE(row, 0) << "the demo data has conversation notifications";
    ASSERT_EQ(m_workspace->workspace(), views::WorkspaceModel::ServerSpace);

    open(entryData(row, NotificationListModel::IdRole).toString());

    EXPECT_EQ(m_workspace->workspace(), views::WorkspaceModel::FriendsSpace);
    EXPECT_EQ(m_app->state().workspace.selectedConversationId(), conversationId);
    EXPECT_FALSE(m_app->state().workspace.selectedDirectContact().has_value());
    EXPECT_TRUE(m_app->state().conversations.summary(conversationId).has_value());
}

TEST_F(NotificationCenterModelTest, MarkAllReadClearsTheCountHereAndOnTheService)
{
    startHub();
    loadCenter();
    ASSERT_GT(m_center->unreadCount(), 0) << "the demo data has unread notifications";
    ASSERT_TRUE(m_center->canMarkAllRead());

    m_center->markAllRead();

    EXPECT_EQ(m_center->unreadCount(), 0);
    EXPECT_EQ(m_center->badgeText(), "");
    EXPECT_FALSE(m_center->canMarkAllRead());
    for (int i = 0; i < m_center->entries()->count(); ++i)
        EXPECT_FALSE(entryData(i, NotificationListModel::UnreadRole).toBool()) << i;
    EXPECT_TRUE(waitUntil([&] { return serviceUnread() == 0; }));
    // The list stays: read entries are still shown.
    EXPECT_GT(m_center->entries()->count(), 0);
}

TEST_F(NotificationCenterModelTest, EmptyStateAndTheMarkAllRule)
{
    auto& store = m_app->state().notifications;
    EXPECT_EQ(m_center->entries()->count(), 0);
    EXPECT_FALSE(m_center->canMarkAllRead());

    // A counter above 0 with nothing listed still offers nothing to mark.
    store.applyCountsSnapshot(3, {});
    EXPECT_EQ(m_center->unreadCount(), 3);
    EXPECT_FALSE(m_center->canMarkAllRead());

    loadCenter();
    ASSERT_GT(m_center->entries()->count(), 0);
    store.markAllNotificationsAsRead();
    EXPECT_FALSE(m_center->canMarkAllRead());
}

TEST_F(NotificationCenterModelTest, TheBadgeCapsAtNinetyNine)
{
    const struct
    {
        int unread;
        const char* badge;
        bool dot;
    } cases[] = {{0, "", false}, {1, "1", true}, {99, "99", true}, {100, "99+", true}};
    for (const auto& c : cases) {
        m_app->state().notifications.applyCountsSnapshot(c.unread, {});
        EXPECT_EQ(m_center->badgeText(), c.badge) << c.unread;
        EXPECT_EQ(m_center->hasUnread(), c.dot) << c.unread;
    }
}

TEST_F(NotificationCenterModelTest, TextsFollowTheDisplayLanguage)
{
    loadCenter();
    ASSERT_GT(m_center->entries()->count(), 0);
    const QString english = entryData(0, NotificationListModel::KindLabelRole).toString();
    m_center->setLanguage(QStringLiteral("tr"));
    const QString turkish = entryData(0, NotificationListModel::KindLabelRole).toString();
    EXPECT_NE(english, turkish);
    EXPECT_FALSE(turkish.isEmpty());
    m_center->setLanguage(QStringLiteral("en"));
    EXPECT_EQ(entryData(0, NotificationListModel::KindLabelRole).toString(), english);
}

} // namespace
