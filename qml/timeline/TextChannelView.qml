import QtQuick
import Parlino

// A text channel: the header, the messages, who is typing and the composer. Files dragged over
// it are offered to the composer.
Item {
    id: view
    objectName: "textChannelView"
    required property channelSummary channel
    required property string focusText
    required property int memberCount
    property int dragDepth: 0

    TimelineModel {
        id: timeline
        channelId: view.channel.id
    }
    onChannelChanged: {
        dragDepth = 0
        composer.model.clearAttachments()
    }

    Rectangle {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: "transparent"
        Row {
            anchors { left: parent.left; leftMargin: Theme.spacingL; verticalCenter: parent.verticalCenter
                      right: members.left; rightMargin: Theme.spacingL }
            spacing: Theme.spacingS
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "hash"
                color: Theme.textMuted
                size: 18
            }
            PlainText {
                id: channelName
                objectName: "stageChannelName"
                anchors.verticalCenter: parent.verticalCenter
                text: view.channel.name
                color: Theme.text
                font.pixelSize: Theme.fontLarge
                font.weight: Font.Bold
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 1; height: 18
                color: Theme.border
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - channelName.width - 60)
                text: view.channel.topic.length > 0 ? view.channel.topic : view.focusText
                color: Theme.textMuted
                font.pixelSize: Theme.fontBody
                elide: Text.ElideRight
            }
        }
        Row {
            id: members
            anchors { right: parent.right; rightMargin: Theme.spacingL; verticalCenter: parent.verticalCenter }
            spacing: Theme.spacingXs
            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "users"
                      color: Theme.textFaint; size: 16 }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.t("common.membersCount", {count: view.memberCount})
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
            }
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: Theme.border
        }
    }

    MessageList {
        id: list
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: typing.top }
        timeline: timeline
        onReportRequested: (id) => reportDialog.openFor(id)
        onDeleteRequested: (id) => deleteDialog.openFor(id)
        onImageOpened: (id, attachment) => viewer.openFor(id, attachment)
        onSaveRequested: (id, attachment) => timeline.saveAttachment(id, attachment.id)
    }

    TypingLine {
        id: typing
        anchors { left: parent.left; right: parent.right; bottom: composer.top
                  leftMargin: Theme.spacingL; rightMargin: Theme.spacingL }
        text: timeline.typingText
    }

    Composer {
        id: composer
        objectName: "composer"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                  margins: Theme.spacingL; topMargin: 0 }
        channelId: view.channel.id
        channelName: view.channel.name
    }

    // Files dragged over the channel.
    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: (drag) => {
            if (!drag.hasUrls) { drag.accepted = false; return }
            view.dragDepth += 1
        }
        onExited: view.dragDepth = Math.max(0, view.dragDepth - 1)
        onDropped: (drop) => {
            view.dragDepth = 0
            if (drop.hasUrls) {
                composer.addFiles(drop.urls)
                drop.accept()
            }
        }
    }
    Rectangle {
        objectName: "dropOverlay"
        visible: view.dragDepth > 0
        anchors.fill: parent
        anchors.margins: Theme.spacingS
        radius: Theme.radiusL
        color: "#cc0b0f15"
        border.color: Theme.accent
        border.width: 2
        Column {
            anchors.centerIn: parent
            spacing: Theme.spacingS
            AppIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "paperclip"
                      size: 32; color: Theme.accent }
            PlainText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: I18n.t("chat.drop.title")
                color: Theme.text
                font.pixelSize: Theme.fontTitle
                font.weight: Font.Bold
            }
            PlainText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: I18n.t("chat.drop.body")
                color: Theme.textMuted
                font.pixelSize: Theme.fontBody
            }
        }
    }

    ReportDialog { id: reportDialog; timeline: timeline }
    DeleteMessageDialog { id: deleteDialog; timeline: timeline }
    AttachmentViewer {
        id: viewer
        timeline: timeline
        onSaveRequested: (id, attachment) => timeline.saveAttachment(id, attachment.id)
    }
}
