#include "MemberSnaps.h"

#include "SnapDemoService.h"
#include "SnapRegistry.h"
#include "state/AppState.h"
#include "views/memberactions/ModerationDialogModel.h"
#include "views/profile/MemberPopoutModel.h"
#include "views/workspace/WorkspaceModel.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

namespace parlino::snapshot {

namespace {

enum class Scene { Popout, Card, OwnCard, Menu, Timeout, Ban };

QString memberId(const state::AppState& state, const QString& serverId, const QString& username)
{
    for (const service::Member& member : state.servers.members(serverId)) {
        if (member.username == username)
            return member.userId;
    }
    return {};
}

std::unique_ptr<QQuickWindow> memberWindow(QQmlEngine& engine, AppContext& app, Scene scene)
{
    auto window = std::make_unique<QQuickWindow>();
    if (!signInDemoContext(app, window.get()))
        return nullptr;
    QQuickItem* page = loadWorkspaceFrame(engine, *window);
    auto* model = page ? page->property("model").value<views::WorkspaceModel*>() : nullptr;
    state::AppState& state = app.state();
    if (!model || !pumpUntil(
                      [&] {
                          const auto active = state.servers.activeServerId();
                          return active && !state.servers.members(*active).isEmpty();
                      },
                      15000)) {
        std::fprintf(stderr, "the workspace opened no server with members\n");
        return nullptr;
    }
    const QString serverId = *state.servers.activeServerId();
    QQuickItem* root = window->contentItem();
    QQuickItem* column = findItem(root, QStringLiteral("leftColumn"));
    auto* interactions = page->property("memberInteractions").value<QQuickItem*>();
    if (!column || !interactions) {
        std::fprintf(stderr, "the workspace has no member column or member interactions\n");
        return window;
    }
    // A resized window closes popouts and menus: the scene opens once the window is shown at
    // its final size.
    const auto apply = [&state, page, interactions, column, serverId, scene] {
        const QString ada = memberId(state, serverId, QStringLiteral("ada"));
        const QString grace = memberId(state, serverId, QStringLiteral("grace"));
        const QRectF row = column->mapRectToScene(QRectF(8, 120, column->width() - 16, 44));

        switch (scene) {
        case Scene::Popout: {
            state.memberPopout.openPopout({serverId, ada, row, state::PopoutSource::MemberList});
            auto* popout = page->findChild<QObject*>(QStringLiteral("memberPopout"));
            auto* card =
                popout ? popout->property("model").value<views::MemberPopoutModel*>() : nullptr;
            if (card)
                QObject::connect(card->note(), &views::NoteEditor::stateChanged, card, [card] {
                    if (!card->note()->loading() && card->note()->text().isEmpty())
                        card->note()->setText(
                            QStringLiteral("Runs the Thursday design review.\nAsk her about "
                                           "the analytical engine notes 📓"));
                });
            break;
        }
        case Scene::Card:
            state.profileCard.openProfile({grace, serverId});
            break;
        case Scene::OwnCard:
            state.profileCard.openProfile({state.auth.user()->id, serverId});
            break;
        case Scene::Menu:
        case Scene::Timeout:
        case Scene::Ban: {
            QMetaObject::invokeMethod(interactions, "openMenu", Q_ARG(QString, grace),
                                      Q_ARG(QQuickItem*, column),
                                      Q_ARG(double, column->width() - 40), Q_ARG(double, 150.0));
            auto* menu = interactions->findChild<QObject*>(QStringLiteral("memberMenu"));
            if (!menu)
                break;
            if (scene == Scene::Menu) {
                menu->setProperty("side", QStringLiteral("roles"));
                break;
            }
            const auto kind = scene == Scene::Timeout ? views::ModerationDialogModel::Timeout
                                                      : views::ModerationDialogModel::Ban;
            QMetaObject::invokeMethod(interactions, "openDialog", Q_ARG(int, int(kind)));
            QMetaObject::invokeMethod(menu, "close");
            if (auto* dialog =
                    interactions->findChild<QObject*>(QStringLiteral("moderationDialog"))) {
                auto* form = dialog->property("model").value<views::ModerationDialogModel*>();
                if (form && scene == Scene::Timeout) {
                    form->setPreset(QStringLiteral("custom"));
                    form->setReason(QStringLiteral("Cooling off after the raid"));
                } else if (form) {
                    form->setReason(QStringLiteral("Repeated spam links in #general"));
                }
            }
            break;
        }
        }
    };
    QObject::connect(
        window.get(), &QWindow::visibleChanged, window.get(),
        [apply, target = window.get()](bool visible) {
            if (visible)
                QTimer::singleShot(150, target, apply);
        },
        Qt::SingleShotConnection);
    // Let pictures arrive.
    pumpUntil([] { return false; }, 1000);
    return window;
}

} // namespace

void registerMemberSnaps(SnapRegistry& registry)
{
    const struct
    {
        const char* name;
        const char* description;
        Scene scene;
    } scenes[] = {
        {"member-popout", "a member's popout beside the member column: five roles, a note",
         Scene::Popout},
        {"profile-card", "another member's profile card in the lounge: nickname, badges, roles",
         Scene::Card},
        {"profile-card-self", "one's own profile card", Scene::OwnCard},
        {"member-menu", "the owner's member actions menu with its roles side card", Scene::Menu},
        {"timeout-dialog", "the timeout dialog with a custom end", Scene::Timeout},
        {"ban-dialog", "the ban dialog with a reason", Scene::Ban},
    };
    for (const auto& scene : scenes) {
        const Scene which = scene.scene;
        registry.add(QString::fromLatin1(scene.name), QString::fromLatin1(scene.description),
                     [which](QQmlEngine& engine, AppContext& app) {
                         return memberWindow(engine, app, which);
                     });
    }
}

} // namespace parlino::snapshot
