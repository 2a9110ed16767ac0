#include "TimelineSnaps.h"

#include "SnapDemoService.h"
#include "SnapRegistry.h"
#include "state/AppState.h"
#include "views/timeline/TimelineModel.h"
#include "views/workspace/WorkspaceModel.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>

namespace parlino::snapshot {

namespace {

enum class Scene { Timeline, Mentions, Attachments, Viewer };

// Files a user might attach, written once beside the snapshot tool's data.
QList<QUrl> sampleFiles()
{
    const QString folder = QDir::temp().filePath(QStringLiteral("parlino-snap-files"));
    QDir().mkpath(folder);
    QImage picture(480, 320, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(0x1f, 0x6f, 0x8b));
    painter.setBrush(QColor(0xf5, 0xb7, 0x48));
    painter.drawEllipse(QPoint(340, 110), 60, 60);
    painter.end();
    const QString png = QDir(folder).filePath(QStringLiteral("holiday.png"));
    picture.save(png);
    const QString text = QDir(folder).filePath(QStringLiteral("meeting-notes.txt"));
    QFile file(text);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(4096, 'n'));
    return {QUrl::fromLocalFile(png), QUrl::fromLocalFile(text)};
}

std::unique_ptr<QQuickWindow> timelineWindow(QQmlEngine& engine, AppContext& app, Scene scene)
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
                list = findItem(root, "messageList");
                return list && list->property("count").toInt() > 0;
            },
            15000)) {
        std::fprintf(stderr, "the timeline listed nothing\n");
        return window;
    }
    QMetaObject::invokeMethod(list, "positionViewAtEnd");

    if (scene == Scene::Timeline) {
        // From the last message read, so the reactions and the preview card are in view above the
        // newest ones.
        const QString channelId = model->stageChannel().id;
        const state::MessageStore& messages = app.state().messages;
        for (qsizetype row = messages.messageCount(channelId) - 1; row > 0; --row) {
            if (messages.messageAt(channelId, row).content.startsWith(u"Welcome to the lounge")) {
                // Once the list has taken its first place, the reader leaves the bottom:
                // pictures arriving must not pull it back.
                QQuickItem* view = list->parentItem();
                pumpUntil([view] { return view && view->property("settled").toBool(); }, 5000);
                if (view)
                    view->setProperty("stickToEnd", false);
                constexpr int kListViewBeginning = 0;
                QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, int(row - 1)),
                                          Q_ARG(int, kListViewBeginning));
                break;
            }
        }
    } else if (scene == Scene::Mentions) {
        QQuickItem* area = findItem(findItem(root, "composerInput"), "mentionTextArea");
        if (area) {
            area->forceActiveFocus();
            area->setProperty("text", QStringLiteral("Thanks @a"));
            area->setProperty("cursorPosition", 9);
        }
    } else if (scene == Scene::Attachments) {
        QQuickItem* composer = findItem(root, "composer");
        if (composer)
            QMetaObject::invokeMethod(composer, "addFiles",
                                      Q_ARG(QVariant, QVariant::fromValue(sampleFiles())));
    } else if (scene == Scene::Viewer) {
        const QString channelId = model->stageChannel().id;
        const state::MessageStore& messages = app.state().messages;
        for (qsizetype row = messages.messageCount(channelId) - 1; row >= 0; --row) {
            const service::MessageFields& message = messages.messageAt(channelId, row);
            for (const service::Attachment& attachment : message.attachments) {
                if (!attachment.isImage)
                    continue;
                // The viewer is a popup: an object child of the channel view, not an item.
                QQuickItem* channel = findItem(root, "textChannelView");
                if (QObject* viewer =
                        channel ? channel->findChild<QObject*>(QStringLiteral("attachmentViewer"))
                                : nullptr)
                    QMetaObject::invokeMethod(viewer, "openFor", Q_ARG(QString, message.id),
                                              Q_ARG(QVariant, attachment.toJson().toVariantMap()));
                row = 0;
                break;
            }
        }
    }
    // Let pictures, previews and suggestions arrive.
    pumpUntil([] { return false; }, 1500);
    return window;
}

} // namespace

void registerTimelineSnaps(SnapRegistry& registry)
{
    const struct
    {
        const char* name;
        const char* description;
        Scene scene;
    } scenes[] = {
        {"timeline",
         "#general's timeline: groups, a reply, a picture and a file, reactions, a "
         "preview card with its picture, a pinned and an edited message",
         Scene::Timeline},
        {"composer-mentions", "the composer with mention suggestions open", Scene::Mentions},
        {"composer-attachments", "the composer with a picture and a file waiting to go",
         Scene::Attachments},
        {"attachment-viewer", "a picture of the timeline in the viewer", Scene::Viewer},
    };
    for (const auto& scene : scenes) {
        const Scene which = scene.scene;
        registry.add(QString::fromLatin1(scene.name), QString::fromLatin1(scene.description),
                     [which](QQmlEngine& engine, AppContext& app) {
                         return timelineWindow(engine, app, which);
                     });
    }
}

} // namespace parlino::snapshot
