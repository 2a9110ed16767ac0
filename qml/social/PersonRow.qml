import QtQuick
import Parlino

// A person of the friends panel: picture or initial, name, then "@" username with the presence
// label in its colour (and a detail after it), and the row's buttons: beside the texts when the
// row is wide, below them in the narrow column.
Item {
    id: row
    property string displayName
    property string username
    property string avatarUrl
    property string initial
    property string statusLabel
    property string statusColor
    property string detail
    default property alias actions: buttons.data

    readonly property bool wide: width >= 440
    readonly property bool hasButtons: buttons.implicitWidth > 0
    readonly property real headHeight: Math.max(face.height, texts.implicitHeight)

    implicitHeight: wide ? Math.max(headHeight, buttons.implicitHeight)
                  : headHeight + (hasButtons ? Theme.spacingS + buttons.implicitHeight : 0)
    Accessible.role: Accessible.ListItem
    Accessible.name: displayName + " @" + username

    PersonAvatar {
        id: face
        y: ((row.wide ? row.height : row.headHeight) - height) / 2
        size: 34
        source: row.avatarUrl
        initial: row.initial
        statusColor: row.statusColor
    }
    Column {
        id: texts
        x: face.width + Theme.spacingS
        y: ((row.wide ? row.height : row.headHeight) - height) / 2
        width: row.width - x - (row.wide && row.hasButtons ? buttons.implicitWidth + Theme.spacingS : 0)
        spacing: 2
        PlainText {
            objectName: "personName"
            width: parent.width
            text: row.displayName
            color: Theme.text
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Row {
            width: parent.width
            PlainText {
                id: handle
                width: Math.min(implicitWidth, parent.width * 0.5)
                text: "@" + row.username
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
                elide: Text.ElideRight
            }
            PlainText {
                id: presence
                width: Math.min(implicitWidth, parent.width - handle.width)
                text: "  " + row.statusLabel
                color: row.statusColor
                font.pixelSize: Theme.fontSmall
                elide: Text.ElideRight
            }
            PlainText {
                visible: row.wide && row.detail.length > 0
                width: parent.width - handle.width - presence.width
                text: " / " + row.detail
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
                elide: Text.ElideRight
            }
        }
        // The narrow column has no room for the detail beside the presence.
        PlainText {
            visible: !row.wide && row.detail.length > 0
            width: parent.width
            text: row.detail
            color: Theme.textFaint
            font.pixelSize: Theme.fontSmall
            elide: Text.ElideRight
        }
    }
    Row {
        id: buttons
        x: row.wide ? row.width - implicitWidth : texts.x
        y: row.wide ? (row.height - height) / 2 : row.headHeight + Theme.spacingS
        spacing: Theme.spacingXs
    }
}
