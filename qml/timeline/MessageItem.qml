import QtQuick
import Parlino

// One message: a header opening a group of one author's messages (else the time in the gutter),
// the reply it answers, its text, preview card, attachments and reactions, and the hover actions.
Item {
    id: message
    required property int index
    required property string id
    required property string authorId
    required property string authorDisplayName
    required property var authorAvatarUrl
    required property string content
    required property string createdAt
    required property var editedAt
    required property var pinnedAt
    required property bool isDeleted
    required property var replyTo
    required property var attachments
    required property var reactions
    required property var linkPreview
    required property bool showsHeader
    required property bool unread
    required property bool isOwn

    required property TimelineModel timeline
    property bool highlighted: false
    property bool editing: false

    signal editRequested()
    signal deleteRequested()
    signal reportRequested()
    signal imageOpened(var attachment)
    signal saveRequested(var attachment)

    readonly property bool pinBusy: !!timeline.pinsInFlight[id]
    readonly property bool hovering: hover.hovered || actionsBar.hovered

    objectName: "message_" + id
    width: ListView.view ? ListView.view.width : implicitWidth
    implicitHeight: column.implicitHeight + (showsHeader ? Theme.spacingM : 2) + 2

    // Positioners size themselves only when the window next lays out, but the list places a row
    // by the height it has when it is made (or given another message): a row above the reader
    // that grew afterwards would push everything they read down. So the row takes its full
    // height at once, inner positioners first.
    function settleHeight() {
        for (const part of [headerPart.item, reply.item, body.item, attachmentList]) {
            if (part)
                (part as Item).ensurePolished()
        }
        if (previewCard.item)
            (previewCard.item as LinkPreviewCard).settleHeight()
        reactionBar.settleHeight()
        column.ensurePolished()
    }
    Component.onCompleted: settleHeight()
    ListView.onReused: settleHeight()

    HoverHandler { id: hover }
    // A row scrolled away may come back showing another message: it must not still be editing.
    ListView.onPooled: editing = false

    Rectangle {
        anchors.fill: parent
        color: message.highlighted ? Theme.accentSoft
             : message.hovering && !message.editing ? Theme.surfaceRaised : "transparent"
        Behavior on color { ColorAnimation { duration: 180 } }
    }
    Rectangle {
        visible: message.unread
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: 2
        color: Theme.accent
    }

    // Parts that most rows never show (a continuation's avatar and header, a reply, the pinned
    // badge) are made only for the rows that show them: every row on screen and in the cache
    // buffer is built again when the channel changes.
    // The components below read this file's ids; qmllint cannot follow ids into them.
    // qmllint disable unqualified

    // Avatar or the compact time of a continuation.
    Item {
        id: gutter
        x: Theme.spacingL
        y: message.showsHeader ? Theme.spacingM : 2
        width: 40
        height: 40
        Loader {
            anchors.fill: parent
            active: message.showsHeader
            sourceComponent: Rectangle {
                objectName: "messageAvatar"
                radius: width / 2
                color: Theme.surfaceHover
                clip: true
                Image {
                    id: avatarImage
                    anchors.fill: parent
                    visible: status === Image.Ready
                    source: message.authorAvatarUrl ? message.authorAvatarUrl : ""
                    sourceSize.width: 80
                    sourceSize.height: 80
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                }
                PlainText {
                    visible: !avatarImage.visible
                    anchors.centerIn: parent
                    text: message.authorDisplayName.length > 0
                          ? message.authorDisplayName.charAt(0).toLocaleUpperCase() : "?"
                    color: Theme.text
                    font.pixelSize: Theme.fontLarge
                    font.weight: Font.Bold
                }
                AuthorTap {
                    target: parent
                    userId: message.authorId
                    name: message.authorDisplayName
                }
            }
        }
        Loader {
            active: !message.showsHeader && message.hovering
            anchors { right: parent.right; top: parent.top; topMargin: 3 }
            sourceComponent: PlainText {
                text: I18n.formatTime(message.createdAt, {}, I18n.locale)
                color: Theme.textFaint
                font.pixelSize: 10
            }
        }
    }

    Column {
        id: column
        anchors { left: gutter.right; leftMargin: Theme.spacingM; right: parent.right
                  rightMargin: Theme.spacingL }
        y: gutter.y
        spacing: 4

        Loader {
            id: headerPart
            active: message.showsHeader
            visible: active
            sourceComponent: Row {
                spacing: Theme.spacingS
                PlainText {
                    id: author
                    objectName: "messageAuthor"
                    text: message.authorDisplayName
                    color: Theme.text
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.Bold
                    AuthorTap {
                        target: author
                        userId: message.authorId
                        name: message.authorDisplayName
                    }
                }
                PlainText {
                    anchors.baseline: author.baseline
                    text: I18n.formatTime(message.createdAt, {}, I18n.locale)
                    color: Theme.textFaint
                    font.pixelSize: Theme.fontSmall - 1
                }
                Loader {
                    active: !!message.pinnedAt
                    visible: active
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: Pill { text: I18n.t("chat.pinnedBadge") }
                }
            }
        }

        // The message it answers.
        Loader {
            id: reply
            width: column.width
            active: !!message.replyTo
            visible: active
            sourceComponent: Row {
                id: replyRow
                width: reply.width
                spacing: Theme.spacingXs
                AppIcon { name: "reply"; size: 14; color: Theme.textFaint
                          anchors.verticalCenter: parent.verticalCenter }
                PlainText {
                    id: replyAuthor
                    objectName: "replyAuthor"
                    anchors.verticalCenter: parent.verticalCenter
                    text: message.replyTo ? message.replyTo.authorDisplayName : ""
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSmall
                    font.weight: Font.DemiBold
                }
                PlainText {
                    objectName: "replySnippet"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, replyRow.width - replyAuthor.width - 30)
                    text: !message.replyTo ? ""
                          : message.replyTo.isDeleted ? I18n.t("chat.deletedMessage")
                          : message.timeline.replySnippet(message.replyTo)
                    color: Theme.textFaint
                    font.pixelSize: Theme.fontSmall
                    font.italic: !!message.replyTo && message.replyTo.isDeleted
                    elide: Text.ElideRight
                }
            }
        }

        Loader {
            id: body
            width: column.width
            active: !message.editing && message.content.trim().length > 0
            visible: active
            sourceComponent: Column {
                width: body.width
                MentionText {
                    objectName: "messageText"
                    width: body.width
                    content: message.content
                }
                PlainText {
                    visible: !!message.editedAt
                    text: I18n.t("chat.edited")
                    color: Theme.textFaint
                    font.pixelSize: Theme.fontSmall - 1
                }
            }
        }

        Loader {
            id: previewCard
            width: Math.min(column.width, 440)
            active: !!message.linkPreview && !message.editing
            visible: active
            sourceComponent: LinkPreviewCard {
                width: previewCard.width
                preview: message.linkPreview
            }
        }

        Loader {
            id: editor
            width: column.width
            active: message.editing
            visible: active
            sourceComponent: MessageEditBox {
                width: editor.width
                content: message.content
                onSaveRequested: (encoded) => message.timeline.saveEdit(message.id, encoded)
                onCancelRequested: message.editing = false
            }
        }

        // Attachments: pictures open the viewer, other files are saved.
        Column {
            id: attachmentList
            visible: message.attachments.length > 0
            width: column.width
            spacing: Theme.spacingS
            Accessible.name: I18n.t("chat.attachmentsAria")
            Repeater {
                model: message.attachments
                delegate: AttachmentTile {
                    required property var modelData
                    attachment: modelData
                    messageId: message.id
                    timeline: message.timeline
                    width: Math.min(column.width, modelData.isImage ? 360 : 420)
                    onOpened: message.imageOpened(modelData)
                    onSaveRequested: message.saveRequested(modelData)
                }
            }
        }

        // Hidden it keeps no room in the column; its picker still opens from the action bar.
        ReactionBar {
            id: reactionBar
            visible: !message.isDeleted && reactionBar.model.shown
            width: column.width
            scope: "channel"
            scopeId: message.timeline.channelId
            messageId: message.id
            reactions: message.reactions
            canAddReactions: message.timeline.canAddReactions && !message.isDeleted
            canManageReactions: message.timeline.canManageReactions
            emojiSource: "server"
            emojiServerId: message.timeline.serverId
            addWhenEmpty: false
        }
    }

    // Hover actions, made only while the pointer is over the message.
    Loader {
        id: actionsBar
        readonly property bool hovered: actionsHover.hovered
        active: message.hovering && !message.editing
        anchors { right: parent.right; rightMargin: Theme.spacingL; top: parent.top
                  topMargin: -Theme.spacingS }
        z: 2
        HoverHandler { id: actionsHover }
        sourceComponent: Rectangle {
            height: 32
            width: actionsRow.implicitWidth + 4
            radius: Theme.radiusS
            color: Theme.surface
            border.color: Theme.border
            Row {
                id: actionsRow
                anchors.centerIn: parent
                IconButton {
                    objectName: "replyAction"
                    iconName: "reply"; label: I18n.t("chat.action.reply")
                    onClicked: message.timeline.reply(message.id)
                }
                IconButton {
                    objectName: "pinAction"
                    visible: message.timeline.canManageMessages
                    enabled: !message.pinBusy
                    iconName: "pin"
                    label: message.pinnedAt ? I18n.t("chat.action.unpin") : I18n.t("chat.action.pin")
                    onClicked: message.timeline.togglePin(message.id)
                }
                IconButton {
                    objectName: "reactAction"
                    visible: message.timeline.canAddReactions && !message.isDeleted
                    iconName: "smile"; label: I18n.t("chat.action.react")
                    onClicked: reactionBar.openPicker()
                }
                IconButton {
                    objectName: "reportAction"
                    visible: !message.isOwn && !message.isDeleted
                    iconName: "flag"; label: I18n.t("chat.action.report")
                    onClicked: message.reportRequested()
                }
                IconButton {
                    objectName: "editAction"
                    visible: message.isOwn
                    iconName: "edit"; label: I18n.t("chat.action.edit")
                    onClicked: message.editing = true
                }
                IconButton {
                    objectName: "deleteAction"
                    visible: message.isOwn
                    iconName: "trash"; label: I18n.t("chat.action.delete")
                    iconColor: hovered ? Theme.danger : Theme.textMuted
                    onClicked: message.deleteRequested()
                }
            }
        }
    }
    // qmllint enable unqualified

    Connections {
        target: message.timeline
        function onEditClosed(messageId: string) {
            if (messageId === message.id)
                message.editing = false
        }
    }
}
