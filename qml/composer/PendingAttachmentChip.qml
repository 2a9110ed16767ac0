import QtQuick
import Parlino

// One file waiting to go: its picture or an icon, name, size and state, and a remove button.
Rectangle {
    id: chip
    required property string id
    required property string fileName
    required property string sizeText
    required property bool isImage
    required property string preview
    required property string status
    required property string error
    property bool sending: false
    signal removeRequested(string id)

    objectName: "pending_" + fileName
    width: 240
    height: 56
    radius: Theme.radiusM
    color: Theme.surfaceRaised
    border.color: status === "error" ? Theme.danger : Theme.border

    Rectangle {
        id: thumb
        anchors { left: parent.left; leftMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
        width: 40; height: 40
        radius: Theme.radiusS
        color: Theme.surfaceSunken
        clip: true
        Image {
            anchors.fill: parent
            visible: chip.isImage
            source: chip.preview
            sourceSize.width: 80
            sourceSize.height: 80
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
        }
        AppIcon {
            visible: !chip.isImage
            anchors.centerIn: parent
            name: "file"
            size: 20
            color: Theme.accent
        }
    }
    Column {
        anchors { left: thumb.right; leftMargin: Theme.spacingS; right: remove.left
                  verticalCenter: parent.verticalCenter }
        PlainText {
            width: parent.width
            text: chip.fileName
            color: Theme.text
            font.pixelSize: Theme.fontSmall
            elide: Text.ElideMiddle
        }
        PlainText {
            width: parent.width
            text: chip.sizeText
                  + (chip.status === "uploading" ? " - " + I18n.t("chat.attachment.uploading")
                   : chip.status === "uploaded" ? " - " + I18n.t("chat.attachment.ready")
                   : chip.status === "error" ? " - " + chip.error : "")
            color: chip.status === "error" ? Theme.danger : Theme.textFaint
            font.pixelSize: Theme.fontSmall - 1
            elide: Text.ElideRight
        }
    }
    IconButton {
        id: remove
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        iconName: "close"
        iconSize: 12
        label: I18n.t("chat.removeAttachment")
        enabled: !chip.sending
        onClicked: chip.removeRequested(chip.id)
    }
}
