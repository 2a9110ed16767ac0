#include "MentionSnaps.h"

#include "SnapRegistry.h"
#include "state/AppState.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <cstdio>

namespace parlino::snapshot {

namespace {

const QString kAda = QStringLiteral("0b9c3f7e-5a41-4d2e-9c61-7a2f0e8d1b11");
const QString kAlan = QStringLiteral("1c8d4e6f-7b52-4e3f-8d72-8b3f1f9e2c22");
const QString kAnnouncers = QStringLiteral("3e6f6091-9d74-4051-8f94-ad5131b04e44");
const QString kAdmins = QStringLiteral("5a8182b3-bf96-4273-a1b6-cf7353d26066");

service::Member member(const QString& id, const QString& username, const QString& name,
                       const QString& status, QStringList roleIds = {})
{
    service::Member entry;
    entry.userId = id;
    entry.username = username;
    entry.displayName = name;
    entry.status = status;
    entry.mentionsEnabled = true;
    entry.roleIds = std::move(roleIds);
    return entry;
}

service::Role role(const QString& id, const QString& name, int position,
                   std::optional<QString> color)
{
    service::Role entry;
    entry.id = id;
    entry.name = name;
    entry.position = position;
    entry.colorHex = std::move(color);
    entry.mentionable = true;
    return entry;
}

// A server of a few members and roles, active, without a service behind it.
void fillServer(state::AppState& state)
{
    service::Server lounge;
    lounge.id = QStringLiteral("s1");
    lounge.name = QStringLiteral("Parlino Lounge");
    state.servers.setServers({lounge});
    state.servers.setMembers(lounge.id,
                             {member(kAda, "ada", "Ada Lovelace", "online", {kAdmins}),
                              member(kAlan, "alan", "Alan Turing", "idle"),
                              member(QStringLiteral("6b9293c4-c0a7-4384-b2c7-d08464e37177"),
                                     "anita", "Anita Borg", "dnd"),
                              member(QStringLiteral("7c03a4d5-d1b8-4495-83d8-e19575f48288"),
                                     "grace", "Grace Hopper", "offline")});
    state.servers.setRoles(lounge.id, {role(kAdmins, "Admins", 9, QStringLiteral("#e67e22")),
                                       role(kAnnouncers, "Announcers", 5, std::nullopt)});
    state.servers.setActiveServer(lounge.id);
}

constexpr char kFrame[] = R"(
import QtQuick
import Parlino

Rectangle {
    id: frame
    color: Theme.background
    property string adaToken
    property string announcersToken
    readonly property MentionEditor editor: editor

    MentionEditor { id: editor; hasSubmit: true }

    Column {
        x: 32; y: 32
        width: 560
        spacing: Theme.spacingL
        MentionText {
            width: parent.width
            content: "Hey " + frame.adaToken + ", the build notes are at "
                     + "https://docs.example.com/build_(v2)). Ping " + frame.announcersToken
                     + " when they are ready."
        }
        MentionText {
            width: parent.width
            content: "Markup stays text: <b>not bold</b> <img src=https://images.invalid/a.png>"
        }
        MentionText {
            width: parent.width
            content: "A long word wraps: " + "abcdefghij".repeat(12)
        }
        MentionText {
            width: parent.width
            decodeMentions: false
            content: "Direct messages keep tokens as typed: " + frame.adaToken
        }
    }

    Column {
        x: 640; y: 32
        width: 440
        spacing: Theme.spacingM
        LinkPreviewCard {
            width: parent.width
            preview: ({url: "https://www.example.com/news/42", siteName: "Example News",
                       title: "Release notes for 0.9",
                       description: "What changed in voice, notifications and the composer."})
        }
        LinkPreviewCard {
            width: parent.width
            fallbackUrl: "https://blog.example.org/post"
            loading: true
            dismissible: true
        }
        LinkPreviewCard {
            width: parent.width
            preview: ({url: "https://www.example.org/page"})
        }
        LinkPreviewCard {
            width: parent.width
            preview: ({url: "ftp://files.example.org/archive.zip", title: "Archive"})
            dismissible: true
        }
    }

    MentionInput {
        id: input
        x: 32; y: parent.height - 80
        width: 560; height: 44
        editor: editor
        placeholderText: "Send a message"
        Rectangle {
            z: -1
            anchors.fill: parent
            radius: Theme.radiusM
            color: Theme.surface
            border.color: Theme.border
        }
    }

    Timer {
        interval: 50
        running: true
        onTriggered: input.textArea.forceActiveFocus()
    }
}
)";

std::unique_ptr<QQuickWindow> mentionsWindow(QQmlEngine& engine, AppContext& app)
{
    fillServer(app.state());
    auto window = std::make_unique<QQuickWindow>();
    QQmlComponent component(&engine);
    component.setData(kFrame, QUrl(QStringLiteral("qrc:/snapshot/MentionsFrame.qml")));
    QObject* created = component.create();
    auto* frame = qobject_cast<QQuickItem*>(created);
    if (!frame) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        delete created;
        return nullptr;
    }
    frame->setParent(window.get());
    frame->setParentItem(window->contentItem());
    QObject::connect(window.get(), &QQuickWindow::widthChanged, frame,
                     [frame, w = window.get()] { frame->setSize(w->size()); });
    QObject::connect(window.get(), &QQuickWindow::heightChanged, frame,
                     [frame, w = window.get()] { frame->setSize(w->size()); });
    frame->setProperty("adaToken", "<@" + kAda + ">");
    frame->setProperty("announcersToken", "<@&" + kAnnouncers + ">");
    if (QObject* editor = frame->property("editor").value<QObject*>())
        QMetaObject::invokeMethod(editor, "setValue", Q_ARG(QString, "Thanks @a"), Q_ARG(int, 9));
    return window;
}

} // namespace

void registerMentionSnaps(SnapRegistry& registry)
{
    registry.add(QStringLiteral("mentions"),
                 QStringLiteral("message text, link preview cards and a mention input"),
                 mentionsWindow);
}

} // namespace parlino::snapshot
