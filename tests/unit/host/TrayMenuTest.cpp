// The tray's menu: its items on the fake and on Qt's tray icon, and how the host answers what is
// chosen in it and what the interface pushes to it.

#include "host/tray/TrayMenu.h"

#include "TestUtil.h"
#include "context/Client.h"
#include "host/HostApp.h"
#include "host/MainWindow.h"
#include "host/platform/fake/FakeTrayIcon.h"
#include "host/platform/linux/SystemTrayIcon.h"
#include "state/settings/PresenceStore.h"

#include <QCoro/QCoroTask>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace parlino::host;
using parlino::test::waitUntil;

namespace {

const QStringList kPresenceItems{"presence_online", "presence_idle", "presence_dnd",
                                 "presence_offline"};

QPixmap solidPixmap()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::blue);
    return pixmap;
}

// The presence items that carry the check mark.
QStringList marked(const FakeTrayIcon& tray)
{
    QStringList out;
    for (const QString& id : kPresenceItems) {
        if (tray.entry(id)->checked)
            out << id;
    }
    return out;
}

CommandResult sync(HostApp& host, const QJsonValue& isAuthenticated,
                   const QJsonValue& presencePreference)
{
    return QCoro::waitFor(
        host.bridge().invoke(QString::fromLatin1(CommandBridge::kSyncTrayMenuState),
                             QJsonObject{{"isAuthenticated", isAuthenticated},
                                         {"presencePreference", presencePreference}}));
}

} // namespace

TEST(TrayMenu, StartsWithPresenceUsableOnlineMarkedAndSignOutDisabled)
{
    FakeTrayIcon tray;
    auto state = setup_tray(tray, QIcon(solidPixmap()), "Parlino");
    ASSERT_TRUE(state);
    EXPECT_TRUE(tray.isInstalled());
    EXPECT_EQ(tray.tooltip(), QStringLiteral("Parlino"));

    using Kind = TrayMenuEntry::Kind;
    const QList<TrayMenuEntry>& menu = tray.menu();
    ASSERT_EQ(menu.size(), 5);
    const struct
    {
        Kind kind;
        const char* id;
        QString label;
        bool enabled;
    } top[] = {
        {Kind::Item, "show", QStringLiteral("Parlino'i Göster"), true},
        {Kind::Submenu, "status", QStringLiteral("Durum değiştir"), true},
        {Kind::Separator, "", QString(), true},
        {Kind::Item, "logout", QStringLiteral("Çıkış yap"), false},
        {Kind::Item, "quit", QStringLiteral("Uygulamayı kapat"), true},
    };
    for (int i = 0; i < menu.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(menu[i].kind, top[i].kind);
        EXPECT_EQ(menu[i].id, QString::fromLatin1(top[i].id));
        EXPECT_EQ(menu[i].label, top[i].label);
        EXPECT_EQ(menu[i].enabled, top[i].enabled);
    }
    const QStringList labels{QStringLiteral("Çevrim içi"), QStringLiteral("Dışarıda"),
                             QStringLiteral("Meşgul"), QStringLiteral("Çevrim dışı")};
    ASSERT_EQ(menu[1].children.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const TrayMenuEntry& item = menu[1].children[i];
        EXPECT_EQ(item.kind, Kind::CheckItem);
        EXPECT_EQ(item.id, kPresenceItems[i]);
        EXPECT_EQ(item.label, labels[i]);
        EXPECT_TRUE(item.enabled);
        EXPECT_TRUE(tray.canChoose(item.id));
    }
    EXPECT_EQ(marked(tray), QStringList{"presence_online"});
    EXPECT_FALSE(tray.canChoose("logout"));
}

TEST(TrayMenu, PresenceMarksExactlyOneAndUnknownTextsMarkOnline)
{
    FakeTrayIcon tray;
    auto state = setup_tray(tray, QIcon(solidPixmap()), "Parlino");
    ASSERT_TRUE(state);
    const struct
    {
        const char* presence;
        const char* marked;
        bool warns;
    } cases[] = {
        {"dnd", "presence_dnd", false},         {"idle", "presence_idle", false},
        {"offline", "presence_offline", false}, {"online", "presence_online", false},
        {"busy", "presence_online", true},      {"", "presence_online", true},
        {"DND", "presence_online", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presence);
        state->set_presence("idle"); // start from another mark each time
        parlino::test::WarningCollector warnings;
        EXPECT_TRUE(state->set_presence(QString::fromLatin1(c.presence)));
        EXPECT_EQ(marked(tray), QStringList{QString::fromLatin1(c.marked)});
        const QStringList expected =
            c.warns ? QStringList{QStringLiteral("unknown presence preference received: \"%1\"")
                                      .arg(QString::fromLatin1(c.presence))}
                    : QStringList{};
        EXPECT_EQ(warnings.warnings(), expected);
    }

    // The marks are set in menu order and stop at the first that fails.
    ASSERT_TRUE(state->set_presence("dnd"));
    tray.failingUpdates = {"presence_dnd"};
    EXPECT_FALSE(state->set_presence("offline"));
    EXPECT_EQ(marked(tray), QStringList{"presence_dnd"}); // left as it was: online, idle cleared
}

TEST(TrayMenu, SyncFollowsTheSessionAndAFailingElementRejects)
{
    FakeTrayIcon tray;
    auto state = setup_tray(tray, QIcon(solidPixmap()), "Parlino");
    ASSERT_TRUE(state);

    CommandResult result = sync_tray_menu_state(*state, true, "idle");
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.value.isNull());
    EXPECT_TRUE(tray.entry("status")->enabled);
    EXPECT_TRUE(tray.canChoose("logout"));
    EXPECT_EQ(marked(tray), QStringList{"presence_idle"});

    // Signed out: the interface still sends its stored preference.
    result = sync_tray_menu_state(*state, false, "dnd");
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(tray.entry("status")->enabled);
    EXPECT_FALSE(tray.canChoose("presence_online"));
    EXPECT_FALSE(tray.canChoose("logout"));
    EXPECT_TRUE(tray.canChoose("show"));
    EXPECT_TRUE(tray.canChoose("quit"));
    EXPECT_EQ(marked(tray), QStringList{"presence_dnd"});

    // A failing sign-out item stops before the marks move.
    tray.failingUpdates = {"logout"};
    result = sync_tray_menu_state(*state, true, "offline");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, QStringLiteral("Tray menüsü güncellenemedi."));
    EXPECT_TRUE(tray.entry("status")->enabled);
    EXPECT_EQ(marked(tray), QStringList{"presence_dnd"});
}

TEST(TrayMenu, QtTrayIconBuildsTheMenuAndReportsChosenItems)
{
    SystemTrayIcon tray;
    auto state = setup_tray(tray, QIcon(solidPixmap()), "Parlino");
    ASSERT_TRUE(state);
    QMenu* menu = tray.menu();
    ASSERT_TRUE(menu);

    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Parlino'i Göster"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Durum değiştir"));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), QStringLiteral("Çıkış yap"));
    EXPECT_FALSE(actions[3]->isEnabled());
    EXPECT_EQ(actions[4]->text(), QStringLiteral("Uygulamayı kapat"));
    for (QAction* action : actions) {
        EXPECT_TRUE(action->shortcut().isEmpty());
        if (!action->isSeparator()) {
            EXPECT_FALSE(action->text().contains('&')) << action->text().toStdString();
        }
    }

    QMenu* status = actions[1]->menu();
    ASSERT_TRUE(status);
    const QList<QAction*> presence = status->actions();
    ASSERT_EQ(presence.size(), 4);
    const QStringList labels{QStringLiteral("Çevrim içi"), QStringLiteral("Dışarıda"),
                             QStringLiteral("Meşgul"), QStringLiteral("Çevrim dışı")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(presence[i]->text(), labels[i]);
        EXPECT_EQ(presence[i]->objectName(), kPresenceItems[i]);
        EXPECT_TRUE(presence[i]->isCheckable());
        EXPECT_EQ(presence[i]->isChecked(), i == 0);
    }

    EXPECT_TRUE(sync_tray_menu_state(*state, false, "idle").ok);
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_FALSE(actions[3]->isEnabled());
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[4]->isEnabled());
    EXPECT_TRUE(sync_tray_menu_state(*state, true, "idle").ok);
    EXPECT_TRUE(actions[1]->isEnabled());
    EXPECT_TRUE(actions[3]->isEnabled());
    EXPECT_EQ(QList<bool>({presence[0]->isChecked(), presence[1]->isChecked(),
                           presence[2]->isChecked(), presence[3]->isChecked()}),
              QList<bool>({false, true, false, false}));

    QSignalSpy chosen(&tray, &TrayIcon::itemChosen);
    presence[2]->trigger();
    actions[3]->trigger();
    actions[0]->trigger();
    ASSERT_EQ(chosen.size(), 3);
    EXPECT_EQ(chosen[0][0].toString(), QStringLiteral("presence_dnd"));
    EXPECT_EQ(chosen[1][0].toString(), QStringLiteral("logout"));
    EXPECT_EQ(chosen[2][0].toString(), QStringLiteral("show"));
}

class TrayHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = std::make_unique<HostApp>(Platform::fake(), parlino::context::interfaceFactory());
        auto error = host->start({"parlino"});
        ASSERT_FALSE(error) << error->toStdString();
        host->events().listen(QString::fromLatin1(kTrayActionEvent),
                              [this](const QJsonObject& payload) { sent << payload; });
    }
    void TearDown() override
    {
        host.reset();
        parlino::state::PresenceStore::shared().reset();
    }
    FakeTrayIcon& tray() { return static_cast<FakeTrayIcon&>(*host->platform().tray); }

    std::unique_ptr<HostApp> host;
    QList<QJsonObject> sent;
};

TEST_F(TrayHostTest, SignedOutInterfaceLeavesOnlyShowAndQuit)
{
    // The interface synced as it started: nobody is signed in.
    EXPECT_FALSE(tray().entry("status")->enabled);
    EXPECT_FALSE(tray().canChoose("logout"));
    EXPECT_FALSE(tray().canChoose("presence_dnd"));
    EXPECT_EQ(marked(tray()), QStringList{"presence_online"});

    host->window()->hide();
    EXPECT_TRUE(tray().choose("show"));
    EXPECT_TRUE(host->window()->isVisible());
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(TrayHostTest, ChoosingAPresenceMarksItAtOnceAndTellsTheInterface)
{
    // As a signed-in interface would have synced.
    ASSERT_TRUE(sync(*host, true, "online").ok);
    ASSERT_TRUE(tray().choose("presence_dnd"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0], (QJsonObject{{"kind", "setPresence"}, {"presence", "dnd"}}));
    EXPECT_EQ(marked(tray()), QStringList{"presence_dnd"});
    // Choosing the marked item again keeps it marked (a real menu would have cleared it).
    ASSERT_TRUE(sync(*host, true, "dnd").ok);
    ASSERT_TRUE(tray().choose("presence_dnd"));
    EXPECT_EQ(marked(tray()), QStringList{"presence_dnd"});

    ASSERT_TRUE(tray().choose("logout"));
    ASSERT_EQ(sent.size(), 3);
    // The payload carries presence as null, not without it.
    EXPECT_EQ(sent[2], (QJsonObject{{"kind", "logout"}, {"presence", QJsonValue::Null}}));
}

TEST_F(TrayHostTest, SyncCommandChecksItsArguments)
{
    EXPECT_TRUE(
        host->bridge().isDispatched(QString::fromLatin1(CommandBridge::kSyncTrayMenuState)));
    const CommandResult missing = sync(*host, true, QJsonValue::Null);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.contains("presencePreference")) << missing.error.toStdString();
    EXPECT_FALSE(sync(*host, "yes", "online").ok);

    parlino::test::WarningCollector warnings;
    ASSERT_TRUE(sync(*host, true, "away").ok);
    EXPECT_EQ(marked(tray()), QStringList{"presence_online"});
    EXPECT_TRUE(tray().entry("status")->enabled);
    EXPECT_TRUE(tray().canChoose("logout"));
    EXPECT_TRUE(warnings.warnings().contains("unknown presence preference received: \"away\""));
}

TEST_F(TrayHostTest, LeftClickTogglesTheWindowAndShowsItUnminimizedAndFocused)
{
    MainWindow* window = host->window();
    ASSERT_TRUE(window->isVisible());
    tray().click();
    EXPECT_FALSE(window->isVisible());
    window->setWindowStates(Qt::WindowMinimized);
    tray().click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowStates() & Qt::WindowMinimized);
    EXPECT_TRUE(waitUntil([&] { return window->isActive(); }));
}
