import QtQuick
import QtQuick.Controls.Basic
import Parlino

// One button of the server rail: a round tile with a tooltip, an active marker and a badge.
AbstractButton {
    id: button
    property string label
    property bool active: false
    property string badge
    // The hover text; the label unless set.
    property string tip: label
    default property alias tile: holder.data

    implicitWidth: 48
    implicitHeight: 48
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: label
    Accessible.role: Accessible.Button
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    AppToolTip {
        parent: button
        visible: button.hovered && button.tip.length > 0
        delay: 300
        text: button.tip
    }

    Item {
        id: holder
        anchors.centerIn: parent
        width: 40; height: 40
        scale: button.down ? 0.94 : 1
        Behavior on scale { NumberAnimation { duration: 80 } }
    }
    Rectangle {
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom
                  bottomMargin: -3 }
        width: button.active ? 18 : (button.hovered ? 8 : 0)
        height: 3
        radius: 2
        color: button.active ? Theme.accent : Theme.textMuted
        Behavior on width { NumberAnimation { duration: 120 } }
    }
    CountBadge {
        anchors { right: parent.right; top: parent.top; rightMargin: -2; topMargin: -2 }
        text: button.badge
    }
    background: Rectangle {
        radius: 14
        color: "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.focusRing
    }
}
