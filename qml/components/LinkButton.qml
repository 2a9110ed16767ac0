import QtQuick
import QtQuick.Controls.Basic
import Parlino

// Inline text action: underlined on hover, ringed on keyboard focus; Enter or Space activates.
AbstractButton {
    id: control
    property color ink: Theme.accent
    property int pixelSize: Theme.fontBody

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 2
    Accessible.role: Accessible.Link
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: PlainText {
        text: control.text
        color: control.hovered ? Theme.focusRing : control.ink
        opacity: control.enabled ? 1 : 0.5
        font.pixelSize: control.pixelSize
        font.weight: Font.DemiBold
        font.underline: control.hovered || control.visualFocus
    }
    background: Rectangle {
        radius: 4
        color: "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.focusRing
    }
}
