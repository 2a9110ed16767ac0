import QtQuick
import QtQuick.Controls.Basic
import Parlino

// One message: a header opening a group of one author's messages (else the time in the gutter),
// the reply it answers, its text, preview card, attachments and reactions, and the hover actions.
Item {
    id: item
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

    readonly property bool pinBusy: timeline.pinsInFlight.indexOf(id) >= 0
    readonly property bool hovering: hover.hovered || actionsBar.hovered

    objectName: "message_" + id
    width: ListView.view ? ListView.view.width : implicitWidth
    implicitHeight: column.implicitHeight + (showsHeader ? Theme.spacingM : 2) + 2

    HoverHandler { id: hover }

    Rectangle {
        anchors.fill: parent
        color: item.highlighted ? Theme.accentSoft
             : item.hovering && !item.editing ? Theme.surfaceRaised : "transparent"
        Behavior on color { ColorAnimation { duration: 180 } }
    }
    Rectangle {
        visible: item.unread
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: 2
        color: Theme.accent
    }

    // Avatar or the compact time of a continuation.
    Item {
        id: gutter
        x: Theme.spacingL
        y: item.showsHeader ? Theme.spacingM : 2
        width: 40
        height: 40
        Rectangle {
            id: avatar
            visible: item.showsHeader
            anchors.fill: parent
            radius: width / 2
            color: Theme.surfaceHover
            clip: true
            Image {
                id: avatarImage
                anchors.fill: parent
                visible: status === Image.Ready
                source: item.showsHeader && item.authorAvatarUrl ? item.authorAvatarUrl : ""
                sourceSize: Qt.size(80, 80)
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
            }
            PlainText {
                visible: !avatarImage.visible
                anchors.centerIn: parent
                text: item.authorDisplayName.length > 0
                      ? item.authorDisplayName.charAt(0).toLocaleUpperCase() : "?"
                color: Theme.text
                font.pixelSize: Theme.fontLarge
                font.weight: Font.Bold
            }
        }
        PlainText {
            visible: !item.showsHeader && item.hovering
            anchors { right: parent.right; top: parent.top; topMargin: 3 }
            text: I18n.formatTime(item.createdAt, {}, I18n.locale)
            color: Theme.textFaint
            font.pixelSize: 10
        }
    }

    Column {
        id: column
        anchors { left: gutter.right; leftMargin: Theme.spacingM; right: parent.right
                  rightMargin: Theme.spacingL }
        y: gutter.y
        spacing: 4

        Row {
            visible: item.showsHeader
            spacing: Theme.spacingS
            PlainText {
                objectName: "messageAuthor"
                text: item.authorDisplayName
                color: Theme.text
                font.pixelSize: Theme.fontBody
                font.weight: Font.Bold
            }
            PlainText {
                anchors.baseline: parent.children[0].baseline
                text: I18n.formatTime(item.createdAt, {}, I18n.locale)
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall - 1
            }
            Pill {
                visible: !!item.pinnedAt
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.t("chat.pinnedBadge")
            }
        }

        // The message it answers.
        Row {
            id: replyRow
            visible: !!item.replyTo
            width: column.width
            spacing: Theme.spacingXs
            AppIcon { name: "reply"; size: 14; color: Theme.textFaint
                      anchors.verticalCenter: parent.verticalCenter }
            PlainText {
                id: replyAuthor
                anchors.verticalCenter: parent.verticalCenter
                text: item.replyTo ? item.replyTo.authorDisplayName : ""
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
                font.weight: Font.DemiBold
            }
            PlainText {
                objectName: "replySnippet"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, replyRow.width - replyAuthor.width - 30)
                text: !item.replyTo ? ""
                      : item.replyTo.isDeleted ? I18n.t("chat.deletedMessage")
                      : item.timeline.replySnippet(item.replyTo)
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
                font.italic: !!item.replyTo && item.replyTo.isDeleted
                elide: Text.ElideRight
            }
        }

        Loader {
            id: body
            width: column.width
            active: !item.editing && item.content.trim().length > 0
            visible: active
            sourceComponent: Column {
                width: body.width
                MentionText {
                    objectName: "messageText"
                    width: body.width
                    content: item.content
                }
                PlainText {
                    visible: !!item.editedAt
                    text: I18n.t("chat.edited")
                    color: Theme.textFaint
                    font.pixelSize: Theme.fontSmall - 1
                }
            }
        }

        LinkPreviewCard {
            visible: !!item.linkPreview && !item.editing
            width: Math.min(column.width, 440)
            preview: item.linkPreview
        }

        Loader {
            id: editor
            width: column.width
            active: item.editing
            visible: active
            sourceComponent: MessageEditBox {
                width: editor.width
                content: item.content
                onSaveRequested: (encoded) => item.timeline.saveEdit(item.id, encoded)
                onCancelRequested: item.editing = false
            }
        }

        // Attachments: pictures open the viewer, other files are saved.
        Column {
            visible: item.attachments.length > 0
            width: column.width
            spacing: Theme.spacingS
            Accessible.name: I18n.t("chat.attachmentsAria")
            Repeater {
                model: item.attachments
                delegate: AttachmentTile {
                    required property var modelData
                    attachment: modelData
                    messageId: item.id
                    timeline: item.timeline
                    width: Math.min(column.width, modelData.isImage ? 360 : 420)
                    onOpened: item.imageOpened(modelData)
                    onSaveRequested: item.saveRequested(modelData)
                }
            }
        }

        // Reactions stay read-only here; adding them comes with the reaction picker.
        Flow {
            visible: !item.isDeleted && item.reactions.length > 0
            width: column.width
            spacing: Theme.spacingXs
            Repeater {
                model: item.reactions
                delegate: Rectangle {
                    required property var modelData
                    height: 24
                    width: reactionText.implicitWidth + 2 * Theme.spacingS
                    radius: 12
                    color: modelData.reactedByCurrentUser ? Theme.accentSoft : Theme.surfaceRaised
                    border.color: modelData.reactedByCurrentUser ? Theme.accent : Theme.border
                    PlainText {
                        id: reactionText
                        anchors.centerIn: parent
                        text: (modelData.unicodeEmoji || (":" + (modelData.customEmoji ? modelData.customEmoji.name : "") + ":"))
                              + " " + modelData.count
                        color: Theme.text
                        font.pixelSize: Theme.fontSmall
                    }
                }
            }
        }
    }

    // Hover actions.
    Rectangle {
        id: actionsBar
        property bool hovered: actionsHover.hovered
        visible: item.hovering && !item.editing
        anchors { right: parent.right; rightMargin: Theme.spacingL; top: parent.top
                  topMargin: -Theme.spacingS }
        z: 2
        height: 32
        width: actionsRow.implicitWidth + 4
        radius: Theme.radiusS
        color: Theme.surface
        border.color: Theme.border
        HoverHandler { id: actionsHover }
        Row {
            id: actionsRow
            anchors.centerIn: parent
            IconButton {
                objectName: "replyAction"
                iconName: "reply"; label: I18n.t("chat.action.reply")
                onClicked: item.timeline.reply(item.id)
            }
            IconButton {
                objectName: "pinAction"
                visible: item.timeline.canManageMessages
                enabled: !item.pinBusy
                iconName: "pin"
                label: item.pinnedAt ? I18n.t("chat.action.unpin") : I18n.t("chat.action.pin")
                onClicked: item.timeline.togglePin(item.id)
            }
            IconButton {
                objectName: "reportAction"
                visible: !item.isOwn && !item.isDeleted
                iconName: "flag"; label: I18n.t("chat.action.report")
                onClicked: item.reportRequested()
            }
            IconButton {
                objectName: "editAction"
                visible: item.isOwn
                iconName: "edit"; label: I18n.t("chat.action.edit")
                onClicked: item.editing = true
            }
            IconButton {
                objectName: "deleteAction"
                visible: item.isOwn
                iconName: "trash"; label: I18n.t("chat.action.delete")
                iconColor: hovered ? Theme.danger : Theme.textMuted
                onClicked: item.deleteRequested()
            }
        }
    }

    Connections {
        target: item.timeline
        function onEditClosed(messageId: string) {
            if (messageId === item.id)
                item.editing = false
        }
    }
}
