// Reactions as the user meets them under the messages of a channel, against the real local
// service: the picker, the pills, the details dialog with a moderator's removals, failures, and
// the conversation scope the direct-message views use.

#include "ClientHarness.h"
#include "QuickTestUtil.h"
#include "TestUtil.h"
#include "context/AppContext.h"
#include "host/HostApp.h"
#include "service/SecretStore.h"
#include "service/rest/ConversationApi.h"
#include "service/rest/MessageApi.h"
#include "service/rest/ServerApi.h"
#include "state/AppState.h"
#include "views/reactions/ReactionBarModel.h"

#include <QCoro/QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <ViewTestSupport.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using namespace parlino;
using namespace parlino::service;
using parlino::test::findItem;
using parlino::test::shown;
using parlino::test::waitUntil;
using parlino::views::ReactionBarModel;

namespace {

constexpr char kFrame[] = R"(
import QtQuick
import Parlino

Rectangle {
    id: frame
    property string channelId
    width: 1000; height: 760
    color: Theme.background
    TimelineModel {
        id: timeline
        channelId: frame.channelId
    }
    MessageList {
        anchors.fill: parent
        timeline: timeline
    }
}
)";

constexpr char kEmojiImages[] = R"(
import QtQuick
import Parlino

Row {
    property string allowed
    CustomEmojiImage { objectName: "allowedEmoji"; source: parent.allowed; size: 24 }
    CustomEmojiImage { objectName: "refusedEmoji"; source: "file:///etc/hostname"; size: 24 }
}
)";

// Every shown item named `objectName` under `root`: closed popups keep their items around.
QQuickItem* shownItem(QQuickItem* root, const QString& objectName)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = shownItem(child, objectName))
            return found;
    }
    return nullptr;
}

void click(QQuickItem* target)
{
    ASSERT_TRUE(target);
    QMetaObject::invokeMethod(target, "clicked");
}

class ReactionViewsTest : public test::ServiceFixture
{
protected:
    void TearDown() override
    {
        window.reset();
        if (app && app->authenticated())
            QCoro::waitFor(app->state().auth.logout());
        engine.reset();
        app.reset();
        QStringList unexpected = warnings.warnings();
        unexpected.removeIf([&](const QString& line) {
            return !expectedWarning.isEmpty() && line.contains(expectedWarning);
        });
        EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();
    }

    // The client as the process builds it, signed in and with its workspace loaded.
    void start(const QString& username = QStringLiteral("demo"))
    {
        app = std::make_unique<context::AppContext>(secrets);
        bool signedIn = false;
        QCoro::waitFor([](context::AppContext* context, QString identifier, QString password,
                          bool& out) -> QCoro::Task<> {
            out = (co_await context->actions().auth().signIn(identifier, password)).ok();
        }(app.get(), username, service->demoPassword(), signedIn));
        ASSERT_TRUE(signedIn);
        QCoro::waitFor(app->actions().workspace().startupLoad());
        ASSERT_TRUE(waitUntil([&] { return state().realtime.status() == "connected"; }, 10000));
        ASSERT_TRUE(
            waitUntil([&] { return state().servers.activeChannelId().has_value(); }, 10000));
        general = *state().servers.activeChannelId();
        lounge = *state().servers.activeServerId();
        engine = host::createEngine();
        app->attach(*engine);
    }

    void showChannel()
    {
        window = std::make_unique<QQuickWindow>();
        window->resize(1000, 760);
        QQmlComponent component(engine.get());
        component.setData(kFrame, QUrl(QStringLiteral("qrc:/test/ReactionFrame.qml")));
        QObject* created = component.create();
        ASSERT_TRUE(created) << component.errorString().toStdString();
        root = qobject_cast<QQuickItem*>(created);
        root->setParent(window.get());
        root->setParentItem(window->contentItem());
        root->setProperty("channelId", general);
        window->show();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    }

    state::AppState& state() const { return app->state(); }

    // Ada posts; the message reaches the client through the hub. Gives its id.
    QString postAsAda(const QString& content)
    {
        if (!ada)
            ada = signedIn("ada");
        messageApi::ChannelMessageDraft draft;
        draft.content = content;
        EXPECT_TRUE(test::sync(messageApi::send(ada->api, general, draft)).ok());
        QString id;
        EXPECT_TRUE(waitUntil(
            [&] {
                for (const ChannelMessage& m : state().messages.messages(general)) {
                    if (m.content == content)
                        id = m.id;
                }
                return !id.isEmpty();
            },
            10000));
        return id;
    }

    // How the service's others react, through their own clients.
    void reactAs(test::TestClient& client, const QString& messageId, const QString& emoji)
    {
        const ReactionKey key = ReactionKey::unicode(emoji);
        EXPECT_TRUE(test::sync(messageApi::addReaction(client.api, general, messageId, key)).ok());
    }

    QList<ReactionSummary> storedReactions(const QString& messageId) const
    {
        const ChannelMessage* message = state().messages.message(general, messageId);
        return message ? message->reactions : QList<ReactionSummary>();
    }

    QQuickItem* messageItem(const QString& messageId)
    {
        QQuickItem* found = nullptr;
        waitUntil(
            [&] {
                found = findItem(window->contentItem(), "message_" + messageId);
                return found != nullptr;
            },
            5000);
        return found;
    }
    QQuickItem* barOf(const QString& messageId)
    {
        return findItem(messageItem(messageId), QStringLiteral("reactionBar"));
    }
    QQuickItem* pillOf(const QString& messageId, const QString& key)
    {
        return findItem(barOf(messageId), "reactionPill_" + key);
    }
    ReactionBarModel* barModel(const QString& messageId)
    {
        QQuickItem* bar = barOf(messageId);
        return bar ? bar->property("model").value<ReactionBarModel*>() : nullptr;
    }
    // Anything shown in the window, the popups' items included.
    QQuickItem* onScreen(const QString& name) { return shownItem(window->contentItem(), name); }
    bool pickerOpen(const QString& messageId)
    {
        QQuickItem* bar = barOf(messageId);
        return bar && bar->property("pickerOpen").toBool();
    }
    // The message's hover actions are made while the pointer is over it; one of them by name.
    QQuickItem* hoverAction(const QString& messageId, const QString& action)
    {
        QQuickItem* row = messageItem(messageId);
        if (!row)
            return nullptr;
        // The newest message may still be on its way into the list's view.
        QQuickItem* list = findItem(window->contentItem(), QStringLiteral("messageList"));
        QPointF point;
        waitUntil([&] {
            point = row->mapToScene({row->width() / 2, std::min(row->height() / 2, 12.0)});
            const QRectF inWindow(0, 0, window->width() - 1, window->height() - 1);
            return list && inWindow.contains(point) &&
                   list->mapRectToScene(list->boundingRect()).contains(point);
        });
        // From outside first: the pointer may still rest there from an earlier pass.
        QTest::mouseMove(window.get(), QPoint(1, 1));
        QTest::mouseMove(window.get(), point.toPoint());
        // Reply is offered on every message: once it shows, the bar is made.
        waitUntil([&] {
            QQuickItem* reply = findItem(row, QStringLiteral("replyAction"));
            return reply && reply->isVisible();
        });
        return findItem(row, action);
    }
    void openPickerFromTheMessage(const QString& messageId)
    {
        click(hoverAction(messageId, QStringLiteral("reactAction")));
        ASSERT_TRUE(waitUntil([&] { return pickerOpen(messageId); }));
    }
    QString reactionsPath(const QString& messageId) const
    {
        return "/channels/" + general + "/messages/" + messageId + "/reactions";
    }
    // The next answers to this request carry no reaction list.
    void answerWithoutList(const QByteArray& method, const QString& messageId)
    {
        inject({{"path", "/api" + reactionsPath(messageId) + "/me"},
                {"method", QString::fromLatin1(method)},
                {"status", 200},
                {"body", QJsonObject{{"ok", true}}}});
    }
    QStringList toastTexts() const
    {
        QStringList texts;
        for (const auto& toast : state().toasts.toasts())
            texts << toast.message;
        return texts;
    }

    test::WarningCollector warnings;
    test::EnglishScope english;
    MemorySecretStore secrets;
    std::unique_ptr<context::AppContext> app;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<test::TestClient> ada;
    QQuickItem* root = nullptr;
    QString general;
    QString lounge;
    // A warning the test causes on purpose.
    QString expectedWarning;
};

TEST_F(ReactionViewsTest, AThumbsUpAnsweredWithoutAListShowsOneOwnPillAndTakingItBackDropsIt)
{
    start();
    showChannel();
    const QString id = postAsAda("Who is in for Friday?");
    QQuickItem* bar = barOf(id);
    ASSERT_TRUE(bar);
    // In a channel the add button waits for a first reaction; the bar takes no room till then.
    EXPECT_FALSE(shown(findItem(bar, "reactionAdd")));
    EXPECT_EQ(bar->height(), 0);

    answerWithoutList("PUT", id);
    openPickerFromTheMessage(id);
    click(onScreen(QStringLiteral("pickEmoji_👍")));
    ASSERT_TRUE(waitUntil([&] { return shown(pillOf(id, "👍")); }));
    EXPECT_FALSE(pickerOpen(id)) << "a pick closes the picker";
    QQuickItem* pill = pillOf(id, "👍");
    EXPECT_EQ(findItem(pill, "reactionCount")->property("text").toString(), "1");
    const QVariantMap shownPill = barModel(id)->pills().value(0).toMap();
    EXPECT_TRUE(shownPill.value("mine").toBool());
    EXPECT_EQ(shownPill.value("accessibleName").toString(), "👍 ile tepki verildi, 1 kişi");
    const QList<ReactionSummary> added = storedReactions(id);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].kind, "unicode");
    EXPECT_EQ(added[0].unicodeEmoji, "👍");
    EXPECT_EQ(added[0].count, 1);
    EXPECT_TRUE(added[0].reactedByCurrentUser);
    EXPECT_TRUE(shown(findItem(bar, "reactionAdd"))) << "with a reaction the add button shows";

    answerWithoutList("DELETE", id);
    click(findItem(pill, "reactionToggle"));
    ASSERT_TRUE(waitUntil([&] { return storedReactions(id).isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return pillOf(id, "👍") == nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return bar->height() == 0; }));
}

TEST_F(ReactionViewsTest, PickingAnEmojiTheUserReactedWithTakesItBack)
{
    start();
    showChannel();
    const QString id = postAsAda("Party at mine");
    openPickerFromTheMessage(id);
    click(onScreen(QStringLiteral("pickEmoji_🎉")));
    ASSERT_TRUE(waitUntil([&] { return shown(pillOf(id, "🎉")); }));
    ASSERT_TRUE(storedReactions(id).value(0).reactedByCurrentUser);

    clearRecorded();
    click(findItem(barOf(id), QStringLiteral("reactionAdd")));
    ASSERT_TRUE(waitUntil([&] { return pickerOpen(id); }));
    click(onScreen(QStringLiteral("pickEmoji_🎉")));
    ASSERT_TRUE(waitUntil([&] { return pillOf(id, "🎉") == nullptr; }));
    EXPECT_EQ(countRecorded("DELETE", reactionsPath(id) + "/me"), 1);
    EXPECT_EQ(countRecorded("PUT", reactionsPath(id) + "/me"), 0);
    EXPECT_TRUE(storedReactions(id).isEmpty());
}

TEST_F(ReactionViewsTest, WithoutTheRightToReactPillsAreDisabledAndNothingOffersToAdd)
{
    // The owner takes the right away from everyone in #general before Grace opens it.
    auto owner = signedIn("demo");
    const QList<Server> servers = PARLINO_OK(test::sync(serverApi::getAll(owner->api)));
    ASSERT_FALSE(servers.isEmpty());
    QString loungeId;
    for (const Server& server : servers) {
        if (server.name == "Parlino Lounge")
            loungeId = server.id;
    }
    QString generalId;
    for (const Channel& channel :
         PARLINO_OK(test::sync(serverApi::getChannels(owner->api, loungeId)))) {
        if (channel.name == "general")
            generalId = channel.id;
    }
    const QList<PermissionOverride> rules{
        {"Everyone", std::nullopt, std::nullopt, {}, {"AddReactions"}}};
    PARLINO_OK(
        test::sync(serverApi::replaceChannelPermissions(owner->api, loungeId, generalId, rules)));

    start("grace");
    ASSERT_EQ(general, generalId);
    showChannel();
    const QString id = postAsAda("Nice weather today");
    reactAs(*ada, id, "👍");
    ASSERT_TRUE(waitUntil([&] { return shown(pillOf(id, "👍")); }));
    QQuickItem* pill = pillOf(id, "👍");
    EXPECT_FALSE(findItem(pill, "reactionToggle")->isEnabled());
    EXPECT_TRUE(findItem(pill, "reactionDetailsButton")->isEnabled()) << "who reacted stays open";
    EXPECT_FALSE(shown(findItem(barOf(id), "reactionAdd")));
    QQuickItem* react = hoverAction(id, QStringLiteral("reactAction"));
    ASSERT_TRUE(react);
    EXPECT_FALSE(react->isVisible());

    clearRecorded();
    barModel(id)->togglePill(QStringLiteral("👍"));
    barModel(id)->pickEmoji(QStringLiteral("🎉"));
    QTest::qWait(300);
    EXPECT_EQ(countRecorded("PUT", reactionsPath(id) + "/me"), 0);
    EXPECT_EQ(countRecorded("DELETE", reactionsPath(id) + "/me"), 0);
}

TEST_F(ReactionViewsTest, AModeratorRemovesOnePersonsReactionThenClearsThemAll)
{
    start();
    showChannel();
    const QString id = postAsAda("Vote with a thumb");
    auto linus = signedIn("linus");
    reactAs(*ada, id, "👍");
    reactAs(*linus, id, "👍");
    ASSERT_TRUE(waitUntil([&] { return storedReactions(id).value(0).count == 2; }));
    const QString adaId = ada->currentUserId();
    const QString linusId = linus->currentUserId();

    click(findItem(pillOf(id, "👍"), "reactionDetailsButton"));
    ASSERT_TRUE(waitUntil([&] { return onScreen("reactionUser_" + linusId) != nullptr; }));
    EXPECT_EQ(onScreen("reactionDetailsTitle")->property("text").toString(), "👍");
    EXPECT_EQ(onScreen("reactionDetailsSubtitle")->property("text").toString(), "2 tepki");
    EXPECT_EQ(onScreen("reactionDetailsCount")->property("text").toString(), "2 reactions");
    EXPECT_FALSE(onScreen("reactionRemoveOwn")) << "the moderator did not react";
    QQuickItem* adaRow = onScreen("reactionUser_" + adaId);
    ASSERT_TRUE(adaRow);
    EXPECT_FALSE(shown(findItem(adaRow, "reactionRemoveOwnRow")));

    clearRecorded();
    click(findItem(adaRow, "reactionRemoveUser"));
    ASSERT_TRUE(waitUntil([&] { return onScreen("reactionUser_" + adaId) == nullptr; }));
    EXPECT_TRUE(onScreen("reactionUser_" + linusId));
    EXPECT_EQ(countRecorded("DELETE", reactionsPath(id) + "/users/" + adaId), 1);
    ASSERT_TRUE(waitUntil([&] { return storedReactions(id).value(0).count == 1; }));
    EXPECT_EQ(onScreen("reactionDetailsSubtitle")->property("text").toString(), "1 tepki");

    click(onScreen("reactionClearAll"));
    ASSERT_TRUE(waitUntil([&] { return storedReactions(id).isEmpty(); }));
    EXPECT_EQ(countRecorded("DELETE", reactionsPath(id)), 1);
    EXPECT_TRUE(waitUntil([&] { return onScreen("reactionDetailsTitle") == nullptr; }))
        << "clearing closes the dialog";
    EXPECT_EQ(pillOf(id, "👍"), nullptr);
}

TEST_F(ReactionViewsTest, TheOwnRowTakesBackTheUsersReaction)
{
    start();
    showChannel();
    const QString id = postAsAda("Coffee?");
    reactAs(*ada, id, "☕");
    ASSERT_TRUE(waitUntil([&] { return shown(pillOf(id, "☕")); }));
    click(findItem(pillOf(id, "☕"), "reactionToggle"));
    ASSERT_TRUE(waitUntil([&] { return storedReactions(id).value(0).reactedByCurrentUser; }));

    click(findItem(pillOf(id, "☕"), "reactionDetailsButton"));
    ASSERT_TRUE(waitUntil([&] { return shown(onScreen("reactionRemoveOwnRow")); }));
    EXPECT_TRUE(shown(onScreen("reactionRemoveOwn")));
    clearRecorded();
    const QString me = state().auth.user()->id;
    click(onScreen("reactionRemoveOwnRow"));
    ASSERT_TRUE(waitUntil([&] { return !storedReactions(id).value(0).reactedByCurrentUser; }));
    EXPECT_EQ(countRecorded("DELETE", reactionsPath(id) + "/users/" + me), 1);
    EXPECT_EQ(storedReactions(id).value(0).count, 1);
    // The list reloads: only Ada is left, and "Remove my reaction" is gone.
    ASSERT_TRUE(waitUntil([&] { return onScreen("reactionRemoveOwnRow") == nullptr; }));
    EXPECT_TRUE(onScreen("reactionUser_" + ada->currentUserId()));
    EXPECT_FALSE(onScreen("reactionRemoveOwn"));
}

TEST_F(ReactionViewsTest, AFailureKeepsThePillsAndSaysSo)
{
    start();
    showChannel();
    const QString id = postAsAda("Fails to react");
    reactAs(*ada, id, "👍");
    ASSERT_TRUE(waitUntil([&] { return shown(pillOf(id, "👍")); }));

    inject({{"path", "/api" + reactionsPath(id) + "/me"}, {"method", "PUT"}, {"status", 500}});
    QQuickItem* toggle = findItem(pillOf(id, "👍"), "reactionToggle");
    click(toggle);
    ASSERT_TRUE(
        waitUntil([&] { return toastTexts().contains("The reaction could not be applied."); }));
    EXPECT_TRUE(waitUntil([&] { return toggle->isEnabled(); })) << "no longer pending";
    const QList<ReactionSummary> kept = storedReactions(id);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].count, 1);
    EXPECT_FALSE(kept[0].reactedByCurrentUser);
    EXPECT_EQ(findItem(pillOf(id, "👍"), "reactionCount")->property("text").toString(), "1");

    // Who reacted cannot be loaded: the dialog says so itself.
    inject({{"path", "/api" + reactionsPath(id) + "/details"}, {"method", "GET"}, {"status", 500}});
    click(findItem(pillOf(id, "👍"), "reactionDetailsButton"));
    ASSERT_TRUE(waitUntil([&] { return onScreen("reactionUsersError") != nullptr; }));
    EXPECT_EQ(onScreen("reactionUsersError")->property("text").toString(),
              "The reaction details could not be loaded.");
    EXPECT_FALSE(toastTexts().contains("The reaction details could not be loaded."));
}

TEST_F(ReactionViewsTest, ThePickerAsksForAnEmptyCustomListOnEveryOpening)
{
    // The owners remove every custom emoji the demo account could use.
    auto owner = signedIn("demo");
    auto adaClient = signedIn("ada");
    for (auto* client : {owner.get(), adaClient.get()}) {
        for (const Server& server : PARLINO_OK(test::sync(serverApi::getAll(client->api)))) {
            if (server.ownerId != client->currentUserId())
                continue;
            for (const CustomEmoji& emoji :
                 PARLINO_OK(test::sync(serverApi::getEmojis(client->api, server.id)))) {
                if (!emoji.isExternal)
                    PARLINO_OK(
                        test::sync(serverApi::deleteEmoji(client->api, server.id, emoji.id)));
            }
        }
    }
    start();
    showChannel();
    const QString id = postAsAda("Pick something");
    clearRecorded();
    for (int opening = 1; opening <= 2; ++opening) {
        openPickerFromTheMessage(id);
        ASSERT_TRUE(waitUntil([&] { return onScreen("customEmojiEmpty") != nullptr; }));
        EXPECT_EQ(onScreen("customEmojiEmpty")->property("text").toString(),
                  "There are no emojis in this server yet.");
        EXPECT_EQ(countRecorded("GET", "/servers/" + lounge + "/emojis"), opening);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !pickerOpen(id); })) << "Escape closes the picker";
    }
}

TEST_F(ReactionViewsTest, TheServersCustomEmojiAreListedOnceAndReactWithTheirPicture)
{
    start();
    showChannel();
    const QString id = postAsAda("Ship it?");
    const QList<CustomEmoji> offered =
        PARLINO_OK(test::sync(serverApi::getEmojis(app->api(), lounge)));
    ASSERT_EQ(offered.size(), 3);
    clearRecorded();
    openPickerFromTheMessage(id);
    for (const CustomEmoji& emoji : offered)
        ASSERT_TRUE(waitUntil([&] { return onScreen("pickCustomEmoji_" + emoji.id) != nullptr; }))
            << emoji.name.toStdString();
    QString shipIt;
    for (const CustomEmoji& emoji : offered) {
        if (emoji.name == "ship_it")
            shipIt = emoji.id;
        if (emoji.name == "floppy") {
            EXPECT_TRUE(emoji.isExternal);
        }
    }
    ASSERT_FALSE(shipIt.isEmpty());
    EXPECT_EQ(countRecorded("GET", "/servers/" + lounge + "/emojis"), 1);
    click(onScreen(QStringLiteral("emojiPickerClose")));
    ASSERT_TRUE(waitUntil([&] { return !pickerOpen(id); }));
    openPickerFromTheMessage(id);
    EXPECT_TRUE(onScreen("pickCustomEmoji_" + shipIt));
    EXPECT_EQ(countRecorded("GET", "/servers/" + lounge + "/emojis"), 1) << "the list is kept";

    click(onScreen("pickCustomEmoji_" + shipIt));
    ASSERT_TRUE(waitUntil([&] { return shown(pillOf(id, shipIt)); }));
    const QList<ReactionSummary> stored = storedReactions(id);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].kind, "custom");
    ASSERT_TRUE(stored[0].customEmoji.has_value());
    EXPECT_EQ(stored[0].customEmoji->name, "ship_it");
    // The picture comes from the service's loopback storage, which a development build allows.
    QQuickItem* placeholder = findItem(pillOf(id, shipIt), "customEmojiPlaceholder");
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(waitUntil([&] { return !placeholder->isVisible(); }, 5000));
}

TEST_F(ReactionViewsTest, CustomEmojiPicturesLoadOnlyWhereTheContentPolicyAllows)
{
    start();
    const QList<CustomEmoji> offered =
        PARLINO_OK(test::sync(serverApi::getEmojis(app->api(), lounge)));
    ASSERT_FALSE(offered.isEmpty());
    window = std::make_unique<QQuickWindow>();
    QQmlComponent component(engine.get());
    component.setData(kEmojiImages, QUrl(QStringLiteral("qrc:/test/EmojiImages.qml")));
    QObject* created = component.create();
    ASSERT_TRUE(created) << component.errorString().toStdString();
    root = qobject_cast<QQuickItem*>(created);
    root->setParent(window.get());
    root->setParentItem(window->contentItem());
    root->setProperty("allowed", offered.first().imageUrl);
    expectedWarning = QStringLiteral("refused by content policy");
    window->show();
    QQuickItem* allowed = findItem(root, "allowedEmoji");
    QQuickItem* refused = findItem(root, "refusedEmoji");
    ASSERT_TRUE(allowed && refused);
    EXPECT_TRUE(
        waitUntil([&] { return !findItem(allowed, "customEmojiPlaceholder")->isVisible(); }));
    QTest::qWait(200);
    EXPECT_TRUE(findItem(refused, "customEmojiPlaceholder")->isVisible());
}

// The direct-message views host the bar with the conversation scope; the writes go to the
// conversation container.
TEST_F(ReactionViewsTest, InAConversationTheBarAddsAndTakesBackThroughTheConversation)
{
    start();
    QString conversationId;
    for (const ConversationSummary& summary : state().conversations.summaries()) {
        if (summary.type == "direct")
            conversationId = summary.id;
    }
    ASSERT_FALSE(conversationId.isEmpty());
    const ConversationMessagePage page =
        PARLINO_OK(test::sync(conversationApi::getMessages(app->api(), conversationId)));
    ASSERT_FALSE(page.messages.isEmpty());
    state().conversations.setMessages(conversationId, page.messages, page.hasMore, page.oldestId);
    const QString messageId = page.messages.last().id;
    const auto stored = [&] {
        const ConversationMessage* message =
            state().conversations.message(conversationId, messageId);
        return message ? message->reactions : QList<ReactionSummary>();
    };

    ReactionBarModel bar(app->views());
    bar.setScope(QStringLiteral("conversation"));
    bar.setScopeId(conversationId);
    bar.setMessageId(messageId);
    bar.setCanAddReactions(true);
    bar.setEmojiSource(QStringLiteral("global"));
    // As the host binds it: the message's reactions as its list model gives them.
    const auto feed = [&] {
        QVariantList list;
        for (const ReactionSummary& entry : stored())
            list.append(entry.toJson().toVariantMap());
        bar.setReactions(list);
    };
    QObject::connect(&state().conversations, &state::MessageSource::messageRowsChanged, &bar, feed);
    feed();
    EXPECT_TRUE(bar.addShown()) << "a conversation offers the add button on every message";
    EXPECT_TRUE(bar.shown());

    const QString path = "/conversations/" + conversationId + "/messages/" + messageId;
    clearRecorded();
    bar.pickEmoji(QStringLiteral("👍"));
    ASSERT_TRUE(waitUntil([&] { return stored().value(0).reactedByCurrentUser; }));
    EXPECT_EQ(stored().value(0).unicodeEmoji, "👍");
    EXPECT_EQ(countRecorded("PUT", path + "/reactions/me"), 1);

    // The own row's "Remove" takes back one's own reaction: there is no removal by user id.
    bar.openDetails(QStringLiteral("👍"));
    ASSERT_TRUE(waitUntil([&] { return bar.details()->users().size() == 1; }));
    const QString me = state().auth.user()->id;
    bar.removeUserReaction(me);
    ASSERT_TRUE(waitUntil([&] { return stored().isEmpty(); }));
    EXPECT_EQ(countRecorded("DELETE", path + "/reactions/me"), 1);
    EXPECT_EQ(countRecorded("DELETE", path + "/reactions/users/" + me), 0);

    // An answer without a list: the conversation container gets the worked-out one.
    inject({{"path", "/api" + path + "/reactions/me"},
            {"method", "PUT"},
            {"status", 200},
            {"body", QJsonObject{{"ok", true}}}});
    bar.pickEmoji(QStringLiteral("🎉"));
    ASSERT_TRUE(waitUntil([&] { return !stored().isEmpty(); }));
    EXPECT_EQ(stored()[0].unicodeEmoji, "🎉");
    EXPECT_EQ(stored()[0].count, 1);
    EXPECT_TRUE(stored()[0].reactedByCurrentUser);

    // Custom emoji come from the user's own list.
    bar.pickerOpened();
    ASSERT_TRUE(waitUntil([&] { return bar.picker()->emojis().size() == 3; }));
    EXPECT_EQ(countRecorded("GET", QStringLiteral("/users/me/emojis")), 1);
    // Another source: the list belongs to the old one.
    bar.setEmojiSource(QStringLiteral("server"));
    bar.setEmojiServerId(lounge);
    EXPECT_TRUE(bar.picker()->emojis().isEmpty());
    EXPECT_TRUE(bar.picker()->hasCustomSource());
}

} // namespace
