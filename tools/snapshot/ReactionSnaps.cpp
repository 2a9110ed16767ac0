#include "ReactionSnaps.h"

#include "SnapDemoService.h"
#include "SnapRegistry.h"
#include "actions/Actions.h"
#include "state/AppState.h"
#include "views/workspace/WorkspaceModel.h"

#include <QQuickItem>
#include <cstdio>
#include <memory>

namespace parlino::snapshot {

namespace {

enum class Scene { Picker, Details };

// #general with a message's reaction bar, its picker or the details of a reaction open.
std::unique_ptr<QQuickWindow> reactionWindow(QQmlEngine& engine, AppContext& app, Scene scene)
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
    QQuickItem* list = nullptr;
    if (!pumpUntil(
            [&] {
                list = findItem(root, QStringLiteral("messageList"));
                return list && list->property("count").toInt() > 0;
            },
            15000)) {
        std::fprintf(stderr, "the timeline listed nothing\n");
        return window;
    }
    QMetaObject::invokeMethod(list, "positionViewAtEnd");

    const QString channelId = model->stageChannel().id;
    const state::MessageStore& messages = app.state().messages;
    const qsizetype count = messages.messageCount(channelId);
    if (count == 0)
        return window;
    // The picker: under the newest message, which the demo account reacts to first. The details:
    // of the newest custom reaction, which the demo account joins.
    QString messageId;
    service::ReactionKey key;
    if (scene == Scene::Picker) {
        messageId = messages.messageAt(channelId, count - 1).id;
        key = service::ReactionKey::unicode(QStringLiteral("🎉"));
    } else {
        for (qsizetype row = count - 1; row >= 0 && messageId.isEmpty(); --row) {
            for (const service::ReactionSummary& reaction :
                 messages.messageAt(channelId, row).reactions) {
                if (reaction.kind == QLatin1String("custom") && reaction.customEmoji) {
                    messageId = messages.messageAt(channelId, row).id;
                    key = service::ReactionKey::custom(reaction.customEmoji->id);
                    break;
                }
            }
        }
    }
    if (messageId.isEmpty()) {
        std::fprintf(stderr, "no message of the channel has a custom reaction\n");
        return window;
    }
    // Shared, so a reaction answered after the wait has nowhere stale to write.
    auto reacted = std::make_shared<bool>(false);
    [](actions::ReactionActions& reactions, actions::ReactionTarget target, QString message,
       service::ReactionKey reaction, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await reactions.toggle(target, message, reaction, false);
        *done = true;
    }(app.actions().reactions(), {actions::ReactionTarget::Kind::Channel, channelId}, messageId,
                                                                  key, reacted);
    pumpUntil([reacted] { return *reacted; }, 5000);
    QQuickItem* bar = nullptr;
    if (!pumpUntil(
            [&] {
                bar =
                    findItem(findItem(root, "message_" + messageId), QStringLiteral("reactionBar"));
                return bar != nullptr;
            },
            5000)) {
        std::fprintf(stderr, "the message's reaction bar is not on screen\n");
        return window;
    }
    if (scene == Scene::Picker)
        QMetaObject::invokeMethod(bar, "openPicker");
    else
        QMetaObject::invokeMethod(bar, "openDetails",
                                  Q_ARG(QString, key.customEmojiId.value_or(QString())));
    // Let the custom emoji and the people who reacted arrive.
    pumpUntil([] { return false; }, 1500);
    return window;
}

} // namespace

void registerReactionSnaps(SnapRegistry& registry)
{
    registry.add(QStringLiteral("reaction-picker"),
                 QStringLiteral("the reaction picker of a #general message: the built-in emoji "
                                "and the lounge's custom ones, one of them external"),
                 [](QQmlEngine& engine, AppContext& app) {
                     return reactionWindow(engine, app, Scene::Picker);
                 });
    registry.add(QStringLiteral("reaction-details"),
                 QStringLiteral("who reacted with a custom emoji, as the lounge's owner sees it"),
                 [](QQmlEngine& engine, AppContext& app) {
                     return reactionWindow(engine, app, Scene::Details);
                 });
}

} // namespace parlino::snapshot
