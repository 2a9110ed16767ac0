import QtQuick
import QtQuick.Controls.Basic
import Parlino

// One row of the author filter's list: a member's name, or everyone; the chosen one is ticked.
AbstractButton {
    id: choice
    required property var modelData
    property bool selected: false
    property bool highlighted: false

    objectName: "authorChoice"
    implicitHeight: 30
    hoverEnabled: true
    Accessible.role: Accessible.ListItem
    Accessible.name: choice.modelData.label

    background: Rectangle {
        radius: Theme.radiusS
        color: choice.hovered || choice.highlighted ? Theme.surfaceHover : "transparent"
    }
    PlainText {
        anchors { left: parent.left; leftMargin: Theme.spacingS; right: mark.left
                  rightMargin: Theme.spacingXs; verticalCenter: parent.verticalCenter }
        text: choice.modelData.label
        color: Theme.text
        font.pixelSize: Theme.fontSmall + 1
        font.weight: choice.selected ? Font.DemiBold : Font.Normal
        elide: Text.ElideRight
    }
    AppIcon {
        id: mark
        visible: choice.selected
        anchors { right: parent.right; rightMargin: Theme.spacingS
                  verticalCenter: parent.verticalCenter }
        name: "check"
        size: 14
        color: Theme.accent
    }
}
