import QtQuick
import QtQuick.Controls.Basic
import Parlino

// One row of a small menu.
AbstractButton {
    id: entry
    property string iconName
    property bool danger: false

    implicitHeight: 34
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.MenuItem
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Row {
        spacing: Theme.spacingS
        leftPadding: Theme.spacingS
        AppIcon {
            visible: entry.iconName.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: entry.iconName
            size: 15
            color: entry.danger ? (entry.hovered ? "#ffffff" : Theme.danger) : Theme.textMuted
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            color: entry.danger ? (entry.hovered ? "#ffffff" : Theme.danger) : Theme.text
            font.pixelSize: Theme.fontBody
            font.weight: Font.Medium
        }
    }
    background: Rectangle {
        radius: Theme.radiusS
        color: entry.hovered || entry.visualFocus
               ? (entry.danger ? Theme.danger : Theme.surfaceHover) : "transparent"
    }
}
