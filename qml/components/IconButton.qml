import QtQuick
import QtQuick.Controls.Basic
import Parlino

// Square icon button with an accessible label and a tooltip.
AbstractButton {
    id: control
    property string iconName
    property string label
    property color iconColor: hovered ? Theme.text : Theme.textMuted
    property color hoverFill: Theme.surfaceHover
    property int iconSize: 16

    implicitWidth: 32
    implicitHeight: 32
    focusPolicy: Qt.StrongFocus
    Accessible.name: label
    hoverEnabled: true

    AppToolTip {
        visible: control.hovered && control.label.length > 0
        delay: 600
        text: control.label
    }

    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            name: control.iconName
            size: control.iconSize
            color: control.iconColor
        }
    }
    background: Rectangle {
        radius: Theme.radiusS
        color: control.down ? Qt.darker(control.hoverFill, 1.15)
             : control.hovered ? control.hoverFill : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.focusRing
    }
}
