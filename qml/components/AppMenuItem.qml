import QtQuick
import QtQuick.Controls.Basic
import Parlino

// One row of an AppMenu: an optional icon and a label; "danger" rows are red and fill red when
// current.
MenuItem {
    id: entry
    property string iconName
    property bool danger: false
    readonly property color ink: entry.danger ? (entry.highlighted ? "#ffffff" : Theme.danger)
                                              : Theme.text

    implicitHeight: 34
    leftPadding: Theme.spacingS
    rightPadding: Theme.spacingS
    spacing: Theme.spacingS
    hoverEnabled: true
    font.pixelSize: Theme.fontBody
    font.weight: Font.Medium
    Accessible.name: text

    indicator: null
    arrow: null

    contentItem: Row {
        spacing: entry.spacing
        AppIcon {
            visible: entry.iconName.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: entry.iconName
            size: 15
            color: entry.danger ? entry.ink : Theme.textMuted
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            font: entry.font
            color: entry.ink
        }
    }
    background: Rectangle {
        radius: Theme.radiusS
        color: entry.highlighted || entry.visualFocus
               ? (entry.danger ? Theme.danger : Theme.surfaceHover) : "transparent"
    }
}
