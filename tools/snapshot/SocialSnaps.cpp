#include "SocialSnaps.h"

#include "SnapDemoService.h"
#include "SnapRegistry.h"
#include "actions/Actions.h"
#include "state/AppState.h"
#include "views/social/SocialPanelModel.h"

#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <cstdio>

namespace parlino::snapshot {

namespace {

enum class Scene { Search, Requests };

bool isFlickable(const QQuickItem* item)
{
    return item && item->metaObject()->indexOfProperty("contentY") >= 0 &&
           item->metaObject()->indexOfProperty("contentItem") >= 0;
}

// Scrolls `flickable` so that `target` is at its top, as far as its content allows.
void scrollTo(QQuickItem* flickable, QQuickItem* target, qreal margin)
{
    auto* content = flickable->property("contentItem").value<QQuickItem*>();
    if (!content)
        return;
    const qreal top = target->mapToItem(content, QPointF(0, 0)).y() - margin;
    const qreal end = flickable->property("contentHeight").toReal() - flickable->height();
    flickable->setProperty("contentY", std::max<qreal>(0, std::min(top, end)));
}

// Brings the panel into the page (which scrolls when its columns stack) and `target` into the
// panel.
void reveal(QQuickItem* panel, QQuickItem* target)
{
    for (QQuickItem* up = panel->parentItem(); up; up = up->parentItem()) {
        if (isFlickable(up)) {
            up->setProperty("contentY", 0);
            scrollTo(up, panel, 0);
            break;
        }
    }
    for (QQuickItem* child : panel->childItems()) {
        if (isFlickable(child)) {
            scrollTo(child, target, 12);
            break;
        }
    }
}

std::unique_ptr<QQuickWindow> socialWindow(QQmlEngine& engine, AppContext& app, Scene scene)
{
    auto window = std::make_unique<QQuickWindow>();
    if (!signInDemoContext(app, window.get()))
        return nullptr;
    QQuickItem* page = loadWorkspaceFrame(engine, *window);
    if (!page)
        return nullptr;
    app.actions().workspace().goHome();
    QQuickItem* root = window->contentItem();
    QQuickItem* panel = nullptr;
    if (!pumpUntil([&] { return (panel = findItem(root, "socialPanel")) != nullptr; }, 15000)) {
        std::fprintf(stderr, "the friends workspace showed no friends panel\n");
        return nullptr;
    }
    auto* model = panel->property("model").value<views::SocialPanelModel*>();
    if (!model)
        return nullptr;

    const char* targetName = "findUserSection";
    if (scene == Scene::Search) {
        model->setSearchQuery(QStringLiteral("marlow"));
        if (!pumpUntil([model] { return model->results()->count() >= 6; }, 15000))
            std::fprintf(stderr, "the search listed fewer results than the demo holds\n");
    } else {
        // Iris: a friend who shares no server with the demo account.
        targetName = "incomingSection";
        for (const service::Friend& entry : app.state().friends.friends()) {
            if (entry.username == QLatin1String("iris"))
                app.actions().conversations().openDirectMessage(
                    {entry.userId, entry.username, entry.displayName, entry.avatarUrl, entry.status,
                     entry.directConversationId});
        }
        pumpUntil([model] { return model->selectedContact().valid(); }, 15000);
    }

    // The tool sizes the window after this returns; the scroll follows each new size.
    QPointer<QQuickItem> panelGuard(panel);
    QQuickWindow* shown = window.get();
    const auto follow = [panelGuard, shown, targetName] {
        QTimer::singleShot(150, shown, [panelGuard, targetName] {
            if (QQuickItem* target = panelGuard ? findItem(panelGuard, targetName) : nullptr)
                reveal(panelGuard, target);
        });
    };
    QObject::connect(shown, &QWindow::widthChanged, shown, follow);
    QObject::connect(shown, &QWindow::heightChanged, shown, follow);
    follow();
    return window;
}

} // namespace

void registerSocialSnaps(SnapRegistry& registry)
{
    registry.add(
        QStringLiteral("user-search"),
        QStringLiteral("the friends panel's user search with a result in every "
                       "relationship: friend, incoming, outgoing, rejected, blocked, none"),
        [](QQmlEngine& engine, AppContext& app) {
            return socialWindow(engine, app, Scene::Search);
        });
    registry.add(QStringLiteral("friend-requests"),
                 QStringLiteral("the friends panel's pending requests and a selected friend who "
                                "shares no server"),
                 [](QQmlEngine& engine, AppContext& app) {
                     return socialWindow(engine, app, Scene::Requests);
                 });
}

} // namespace parlino::snapshot
