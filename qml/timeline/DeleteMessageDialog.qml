import QtQuick
import Parlino

// Asks before one's own message is deleted.
AppDialog {
    id: dialog
    objectName: "deleteMessageDialog"
    required property TimelineModel timeline
    property string messageId
    preferredWidth: 400

    function openFor(id: string) {
        messageId = id
        open()
    }
    onOpened: noButton.forceActiveFocus()

    Column {
        width: parent.width
        spacing: Theme.spacingL
        PlainText {
            width: parent.width
            text: I18n.t("chat.deleteConfirm")
            color: Theme.text
            font.pixelSize: Theme.fontLarge
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        Row {
            anchors.right: parent.right
            spacing: Theme.spacingS
            AppButton {
                id: noButton
                tone: "secondary"
                text: I18n.t("common.cancel")
                onClicked: dialog.close()
            }
            AppButton {
                objectName: "confirmDelete"
                tone: "danger"
                text: I18n.t("common.delete")
                onClicked: {
                    dialog.timeline.remove(dialog.messageId)
                    dialog.close()
                }
            }
        }
    }
}
