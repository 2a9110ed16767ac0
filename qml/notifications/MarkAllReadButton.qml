import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The center's "mark as read" button: a double check mark before the label.
AbstractButton {
    id: control
    implicitHeight: 34
    implicitWidth: content.implicitWidth + 2 * Theme.spacingM
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Accessible.role: Accessible.Button
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    Row {
        id: content
        anchors.centerIn: parent
        spacing: Theme.spacingS
        opacity: control.enabled ? 1 : 0.45
        Item {
            width: 22; height: 16
            anchors.verticalCenter: parent.verticalCenter
            AppIcon { x: 0; y: 0; size: 16; name: "check"; color: Theme.accent }
            AppIcon { x: 6; y: 0; size: 16; name: "check"; color: Theme.accent }
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            color: Theme.text
            font.pixelSize: Theme.fontSmall + 1
            font.weight: Font.DemiBold
        }
    }
    background: Rectangle {
        radius: Theme.radiusS
        color: !control.enabled ? "transparent"
             : control.down ? Theme.surfaceRaised
             : control.hovered ? Theme.surfaceHover : "transparent"
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.focusRing : Theme.border
        opacity: control.enabled ? 1 : 0.6
    }
}
