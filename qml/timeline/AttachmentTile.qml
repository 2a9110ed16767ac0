import QtQuick
import QtQuick.Controls.Basic
import Parlino

// One attachment of a message: a picture that opens the viewer, or a file with its save button.
Rectangle {
    id: tile
    required property var attachment
    required property string messageId
    required property TimelineModel timeline
    readonly property bool saving: !!timeline.savingAttachments[attachment.id]
    property string address: ""
    signal opened()
    signal saveRequested()

    objectName: "attachment_" + attachment.id
    // From the caption's texts rather than its row, whose size waits for the next layout.
    readonly property real captionHeight: Math.max(captionName.implicitHeight,
                                                   captionSize.implicitHeight)
    implicitHeight: attachment.isImage ? picture.height + captionHeight + Theme.spacingS * 2
                                       : 56
    radius: Theme.radiusM
    color: Theme.surfaceSunken
    border.color: Theme.border
    clip: true

    Component.onCompleted: {
        if (attachment.isImage)
            timeline.requestImageAddress(messageId, attachment.id)
    }
    Connections {
        target: tile.timeline
        enabled: tile.attachment.isImage && tile.address.length === 0
        function onImageAddressReady(attachmentId: string, url: string) {
            if (attachmentId === tile.attachment.id)
                tile.address = url
        }
    }

    AbstractButton {
        id: pictureButton
        visible: tile.attachment.isImage
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: visible ? picture.height + tile.captionHeight + Theme.spacingS * 2 : 0
        Accessible.name: I18n.t("chat.imagePreviewButtonAria", {fileName: tile.attachment.fileName})
        onClicked: tile.opened()
        Image {
            id: picture
            width: parent.width
            height: status === Image.Ready
                    ? Math.min(240, width * implicitHeight / Math.max(1, implicitWidth)) : 160
            source: tile.attachment.isImage ? tile.address : ""
            sourceSize.width: 720
            asynchronous: true
            fillMode: Image.PreserveAspectFit
            AppIcon {
                visible: picture.status !== Image.Ready
                anchors.centerIn: parent
                name: "image"
                size: 32
                color: Theme.textFaint
            }
        }
        Row {
            id: caption
            anchors { left: parent.left; leftMargin: Theme.spacingM; top: picture.bottom
                      topMargin: Theme.spacingS }
            spacing: Theme.spacingS
            PlainText {
                id: captionName
                text: tile.attachment.fileName
                color: Theme.text
                font.pixelSize: Theme.fontSmall
                width: Math.min(implicitWidth, tile.width - 120)
                elide: Text.ElideMiddle
            }
            PlainText {
                id: captionSize
                text: tile.timeline.sizeText(tile.attachment.sizeBytes)
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
            }
        }
    }

    Item {
        visible: !tile.attachment.isImage
        anchors.fill: parent
        anchors.margins: Theme.spacingM
        AppIcon {
            id: fileIcon
            anchors.verticalCenter: parent.verticalCenter
            name: "file"
            size: 24
            color: Theme.accent
        }
        Column {
            anchors { left: fileIcon.right; leftMargin: Theme.spacingM; right: saveButton.left
                      rightMargin: Theme.spacingM; verticalCenter: parent.verticalCenter }
            PlainText {
                objectName: "attachmentName"
                width: parent.width
                text: tile.attachment.fileName
                color: Theme.text
                font.pixelSize: Theme.fontBody
                elide: Text.ElideMiddle
            }
            PlainText {
                text: tile.timeline.sizeText(tile.attachment.sizeBytes)
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
            }
        }
        AppButton {
            id: saveButton
            objectName: "saveAttachment"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            implicitHeight: 30
            tone: "secondary"
            text: tile.saving ? I18n.t("chat.savingFile") : I18n.t("common.save")
            enabled: !tile.saving
            onClicked: tile.saveRequested()
        }
    }
}
