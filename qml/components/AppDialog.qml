import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// Modal dialog: Escape or a click outside closes it; Enter triggers the primary action.
Popup {
    id: dialog
    property string kicker
    property string title
    property string body
    property string confirmText
    property string cancelText
    property string confirmTone: "primary"
    property bool busy: false
    default property alias content: extra.data

    signal confirmed()

    modal: true
    focus: true
    anchors.centerIn: T.Overlay.overlay
    width: Math.min(460, (parent ? parent.width : 460) - 2 * Theme.spacingXl)
    padding: Theme.spacingXl
    closePolicy: busy ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)

    T.Overlay.modal: Rectangle { color: "#b3070a0f" }

    background: Rectangle {
        radius: Theme.radiusL
        color: Theme.surface
        border.color: Theme.border
    }

    contentItem: Column {
        spacing: Theme.spacingM
        Keys.onReturnPressed: if (!dialog.busy && dialog.confirmText.length > 0) dialog.confirmed()
        Keys.onEnterPressed: if (!dialog.busy && dialog.confirmText.length > 0) dialog.confirmed()

        PlainText {
            visible: dialog.kicker.length > 0
            text: dialog.kicker
            color: Theme.accent
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Bold
            font.letterSpacing: 1.2
        }
        PlainText {
            width: parent.width
            text: dialog.title
            color: Theme.text
            font.pixelSize: Theme.fontTitle
            font.weight: Font.Bold
            wrapMode: Text.WordWrap
        }
        PlainText {
            visible: dialog.body.length > 0
            width: parent.width
            text: dialog.body
            color: Theme.textMuted
            font.pixelSize: Theme.fontBody
            wrapMode: Text.WordWrap
            lineHeight: 1.25
        }
        Column {
            id: extra
            width: parent.width
            spacing: Theme.spacingM
        }
        Row {
            anchors.right: parent.right
            spacing: Theme.spacingS
            AppButton {
                visible: dialog.cancelText.length > 0
                tone: "secondary"
                text: dialog.cancelText
                enabled: !dialog.busy
                onClicked: dialog.close()
            }
            AppButton {
                visible: dialog.confirmText.length > 0
                tone: dialog.confirmTone
                text: dialog.confirmText
                busy: dialog.busy
                onClicked: dialog.confirmed()
            }
        }
    }
}
