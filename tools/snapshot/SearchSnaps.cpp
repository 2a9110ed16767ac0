#include "SearchSnaps.h"

#include "SnapDemoService.h"
#include "SnapRegistry.h"
#include "views/workspace/WorkspaceModel.h"

#include <QQuickItem>
#include <cstdio>

namespace parlino::snapshot {

namespace {

enum class Panel { Search, Pins };

int listed(QQuickItem* root, const char* listName)
{
    QQuickItem* list = findItem(root, listName);
    return list && list->isVisible() ? list->property("count").toInt() : 0;
}

std::unique_ptr<QQuickWindow> panelWindow(QQmlEngine& engine, AppContext& app, Panel panel)
{
    auto window = std::make_unique<QQuickWindow>();
    if (!signInDemoContext(app, window.get()))
        return nullptr;
    QQuickItem* page = loadWorkspaceFrame(engine, *window);
    auto* model = page ? page->property("model").value<views::WorkspaceModel*>() : nullptr;
    if (!model || !pumpUntil([model] { return model->stageChannel().valid(); }, 15000)) {
        std::fprintf(stderr, "the workspace selected no channel\n");
        return nullptr;
    }
    QQuickItem* root = window->contentItem();
    if (!pumpUntil([root] { return listed(root, "messageList") > 0; }, 15000)) {
        std::fprintf(stderr, "the timeline listed nothing\n");
        return window;
    }
    if (panel == Panel::Search) {
        if (QQuickItem* input = findItem(root, "channelSearchInput")) {
            input->forceActiveFocus();
            input->setProperty("text", QStringLiteral("note"));
        }
        if (!pumpUntil([root] { return listed(root, "searchResults") > 0; }, 15000))
            std::fprintf(stderr, "the search listed nothing\n");
    } else {
        if (QQuickItem* toggle = findItem(root, "pinsToggle"))
            QMetaObject::invokeMethod(toggle, "clicked");
        if (!pumpUntil([root] { return listed(root, "pinnedEntries") > 0; }, 15000))
            std::fprintf(stderr, "the pins panel listed nothing\n");
    }
    pumpUntil([] { return false; }, 800);
    return window;
}

} // namespace

void registerSearchSnaps(SnapRegistry& registry)
{
    registry.add(QStringLiteral("search-panel"),
                 QStringLiteral("#general searched for \"note\": the results under the author "
                                "filter, with more to load"),
                 [](QQmlEngine& engine, AppContext& app) {
                     return panelWindow(engine, app, Panel::Search);
                 });
    registry.add(
        QStringLiteral("pins-panel"), QStringLiteral("#general's pinned messages"),
        [](QQmlEngine& engine, AppContext& app) { return panelWindow(engine, app, Panel::Pins); });
}

} // namespace parlino::snapshot
