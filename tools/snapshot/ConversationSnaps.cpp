#include "ConversationSnaps.h"

#include "SnapDemoService.h"
#include "SnapRegistry.h"
#include "state/AppState.h"
#include "views/workspace/WorkspaceModel.h"

#include <QQuickItem>
#include <cstdio>

namespace parlino::snapshot {

namespace {

enum class Scene { Conversation, Empty, GroupPicker };

// The direct conversation with the member of that display name.
QString directWith(const state::ConversationStore& store, const QString& displayName)
{
    for (const service::ConversationSummary& summary : store.summaries()) {
        if (summary.type != QLatin1String("direct"))
            continue;
        for (const service::ConversationMember& member : summary.members) {
            if (member.displayName == displayName)
                return summary.id;
        }
    }
    return {};
}

std::unique_ptr<QQuickWindow> friendsWindow(QQmlEngine& engine, AppContext& app, Scene scene)
{
    auto window = std::make_unique<QQuickWindow>();
    if (!signInDemoContext(app, window.get()))
        return nullptr;
    QQuickItem* page = loadWorkspaceFrame(engine, *window);
    auto* model = page ? page->property("model").value<views::WorkspaceModel*>() : nullptr;
    if (!model)
        return nullptr;
    model->goHome();
    state::AppState& state = app.state();
    if (scene == Scene::Empty) {
        // Someone new: nothing to list, nothing chosen.
        state.conversations.setConversationSummaries({});
    } else if (scene == Scene::Conversation) {
        const QString hedy = directWith(state.conversations, QStringLiteral("Hedy Lamarr"));
        if (!hedy.isEmpty())
            state.workspace.setSelectedConversationId(hedy);
    } else {
        QMetaObject::invokeMethod(page, "openGroupCreation");
    }
    QQuickItem* root = window->contentItem();
    if (scene != Scene::Empty && !pumpUntil(
                                     [&] {
                                         QQuickItem* list =
                                             findItem(root, "conversationMessageList");
                                         return list && list->property("count").toInt() > 0;
                                     },
                                     15000))
        std::fprintf(stderr, "the conversation listed nothing\n");
    // Let pictures, previews and invite details arrive.
    pumpUntil([] { return false; }, 1500);
    return window;
}

} // namespace

void registerConversationSnaps(SnapRegistry& registry)
{
    const struct
    {
        const char* name;
        const char* description;
        Scene scene;
    } scenes[] = {
        {"friends",
         "the friends workspace: the conversation list and a direct conversation with an invite "
         "card, a reply quoting it and a link preview",
         Scene::Conversation},
        {"friends-empty", "the friends workspace with no conversation yet", Scene::Empty},
        {"group-picker", "the group modal over the friends workspace", Scene::GroupPicker},
    };
    for (const auto& scene : scenes) {
        const Scene which = scene.scene;
        registry.add(QString::fromLatin1(scene.name), QString::fromLatin1(scene.description),
                     [which](QQmlEngine& engine, AppContext& app) {
                         return friendsWindow(engine, app, which);
                     });
    }
}

} // namespace parlino::snapshot
