/*
 * Builds on QuickServiceTest for the member views. `start` signs in, loads the workspace, selects
 * a named server and waits for its members. It then clears the service's request log, so
 * `requests` later sees only what the test caused. `show` puts a small QML frame into a new
 * window: two placeholder rows and the member views. The other helpers drive the member
 * interactions through invoked methods, clicks and keys. They read back app state, toasts and the
 * request log, while `inject` makes chosen requests fail. Item lookups need `show` to have run
 * first.
 */
#pragma once

// The member popout, the profile card and the member interactions in a window over the demo
// lounge, against the real local service, with the service's request log at hand.

#include "QuickServiceTest.h"
#include "QuickTestUtil.h"
#include "TestUtil.h"
#include "actions/Actions.h"
#include "state/AppState.h"
#include "state/ToastStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>

namespace parlino::test {

// `leftRow` sits near the left edge and `rightRow` near the right. They serve as the anchor items
// passed by `activateRow` and `requestMenu`.
inline constexpr char kMemberViewsFrame[] = R"(
import QtQuick
import Parlino

Rectangle {
    color: Theme.background
    Rectangle { objectName: "leftRow"; x: 24; y: 160; width: 220; height: 44; color: Theme.surface }
    Rectangle { objectName: "rightRow"; x: parent.width - 180; y: 300; width: 160; height: 44
                color: Theme.surface }
    MemberPopout {}
    ProfileCard {}
    MemberInteractions {}
}
)";

class MemberViewsFixture : public QuickServiceTest
{
protected:
    // Signs `who` in, loads the workspace and opens the server named `serverName`.
    void start(const QString& who = QStringLiteral("demo"),
               const QString& serverName = QStringLiteral("Parlino Lounge"))
    {
        signIn(who);
        // `waitFor` blocks until the coroutine finishes, so the workspace is loaded before the
        // server lookup.
        QCoro::waitFor(m_app->actions().workspace().startupLoad());
        m_serverId = serverNamed(serverName);
        ASSERT_FALSE(m_serverId.isEmpty());
        // The id is taken by value, so its copy lives in the coroutine frame for as long as the
        // selection runs.
        QCoro::waitFor([](actions::ServerActions& servers, QString id) -> QCoro::Task<> {
            co_await servers.selectServer(id);
        }(m_app->actions().servers(), m_serverId));
        ASSERT_TRUE(
            waitUntil([&] { return !m_app->state().servers.members(m_serverId).isEmpty(); }));
        // Clears the requests made during setup, so only the test's own requests are counted.
        m_service->control("DELETE", QStringLiteral("/control/requests"));
    }

    void show(QSize size = {1280, 800})
    {
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(size);
        QQmlComponent component(m_engine.get());
        component.setData(kMemberViewsFrame, QUrl(QStringLiteral("qrc:/test/MemberFrame.qml")));
        // `beginCreate` lets the frame get its parent item and size before `completeCreate`. This
        // way bindings such as `rightRow`'s `parent.width - 180` see the window size.
        QObject* created = component.beginCreate(m_engine->rootContext());
        // A null object means the QML failed to compile. The error string explains why.
        ASSERT_TRUE(created) << component.errorString().toStdString();
        auto* frame = qobject_cast<QQuickItem*>(created);
        frame->setParent(m_window.get());
        frame->setParentItem(m_window->contentItem());
        frame->setSize(QSizeF(size));
        component.completeCreate();
        m_window->show();
        m_window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    QString serverNamed(const QString& name) const
    {
        // Returns the first server with that exact name, or an empty id, which `start` asserts
        // against.
        for (const service::Server& server : m_app->state().servers.servers()) {
            if (server.name == name)
                return server.id;
        }
        return {};
    }
    QString userIdOf(const QString& username) const
    {
        // Searches only the members of the server selected by `start`.
        for (const service::Member& member : m_app->state().servers.members(m_serverId)) {
            if (member.username == username)
                return member.userId;
        }
        return {};
    }
    service::Member memberOf(const QString& username) const
    {
        for (const service::Member& member : m_app->state().servers.members(m_serverId)) {
            if (member.username == username)
                return member;
        }
        // With no such member, a default-constructed Member is returned.
        return {};
    }

    QQuickItem* item(const QString& name) { return findItem(m_window->contentItem(), name); }
    QString textOf(const QString& name)
    {
        QQuickItem* found = item(name);
        // A missing item yields readable placeholder text, so a comparison fails and names the
        // item.
        return found ? found->property("text").toString()
                     : QStringLiteral("<missing %1>").arg(name);
    }
    // Keys as the user presses them (plain ASCII text).
    void typeKeys(const QString& text)
    {
        // `toLatin1()` turns characters outside Latin-1 into 0, so only plain ASCII gives the
        // intended keys.
        for (const QChar key : text)
            QTest::keyClick(m_window.get(), key.toLatin1());
    }
    // A member row activated: the member interactions open the popout.
    void activateRow(const QString& userId, const QString& row = QStringLiteral("leftRow"))
    {
        // The method is invoked by name on the interactions item, with the row as anchor.
        QMetaObject::invokeMethod(interactions(), "openPopout", Q_ARG(QString, userId),
                                  Q_ARG(QQuickItem*, item(row)));
    }
    // A member row's context request at its centre; answers whether the menu opened.
    bool requestMenu(const QString& userId, const QString& row = QStringLiteral("leftRow"))
    {
        QQuickItem* target = item(row);
        // The menu is requested at the row's centre, in the row's own coordinates.
        QMetaObject::invokeMethod(interactions(), "openMenu", Q_ARG(QString, userId),
                                  Q_ARG(QQuickItem*, target), Q_ARG(double, target->width() / 2),
                                  Q_ARG(double, target->height() / 2));
        return m_window->findChild<QObject*>(QStringLiteral("memberMenu"))
            ->property("opened")
            .toBool();
    }
    QObject* interactions() { return item(QStringLiteral("memberInteractions")); }

    // Clicks the item's centre.
    void click(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_TRUE(target);
        // The centre is mapped to scene coordinates, which `mouseClick` takes relative to the
        // window.
        const QPointF centre = target->mapToScene({target->width() / 2, target->height() / 2});
        QTest::mouseClick(m_window.get(), button, {}, centre.toPoint());
    }

    bool toasted(const QString& message)
    {
        const auto& toasts = m_app->state().toasts.toasts();
        // Matches the exact message text of any current toast.
        return std::any_of(toasts.begin(), toasts.end(),
                           [&](const state::Toast& toast) { return toast.message == message; });
    }

    // The requests the service received with this method and a path starting so.
    QList<QJsonObject> requests(const QString& method, const QString& pathStart)
    {
        QList<QJsonObject> out;
        const auto answer = m_service->control("GET", QStringLiteral("/control/requests"));
        // Keeps entries whose method matches and whose path starts with `pathStart`. For example,
        // "/api/servers" also matches deeper paths under it.
        for (const QJsonValue& entry : answer.json.toArray()) {
            const QJsonObject request = entry.toObject();
            if (request.value("method").toString() == method &&
                request.value("path").toString().startsWith(pathStart))
                out.append(request);
        }
        return out;
    }
    // The request fails `times` times (every time when 0).
    void inject(const QString& method, const QString& path, int status = 500,
                const QJsonObject& body = {}, int times = 0)
    {
        // "times" is sent only when positive, so 0 leaves the rule applying every time. The body
        // is sent only when non-empty. The control interface must answer 204.
        QJsonObject rule{{"path", path}, {"method", method}, {"status", status}};
        if (times > 0)
            rule.insert("times", times);
        if (!body.isEmpty())
            rule.insert("body", body);
        ASSERT_EQ(m_service->control("POST", QStringLiteral("/control/inject"), rule).status, 204);
    }

    QString m_serverId;
};

} // namespace parlino::test
