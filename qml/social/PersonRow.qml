import QtQuick
import Parlino

// A person of the friends panel: picture or initial, name, "@" username, the presence label in
// its colour (and a detail after it), and the row's buttons below.
Column {
    id: row
    property string displayName
    property string username
    property string avatarUrl
    property string initial
    property string statusLabel
    property string statusColor
    property string detail
    default property alias actions: buttons.data

    spacing: Theme.spacingS
    Accessible.role: Accessible.ListItem
    Accessible.name: displayName + " @" + username

    Row {
        width: parent.width
        spacing: Theme.spacingS
        PersonAvatar {
            id: face
            anchors.verticalCenter: parent.verticalCenter
            size: 34
            source: row.avatarUrl
            initial: row.initial
            statusColor: row.statusColor
        }
        Column {
            width: parent.width - face.width - parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            PlainText {
                objectName: "personName"
                width: parent.width
                text: row.displayName
                color: Theme.text
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            PlainText {
                width: parent.width
                text: "@" + row.username
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
                elide: Text.ElideRight
            }
            Row {
                width: parent.width
                PlainText {
                    id: presence
                    width: Math.min(implicitWidth, parent.width)
                    text: row.statusLabel
                    color: row.statusColor
                    font.pixelSize: Theme.fontSmall
                    elide: Text.ElideRight
                }
                PlainText {
                    visible: row.detail.length > 0
                    width: parent.width - presence.width
                    text: " / " + row.detail
                    color: Theme.textFaint
                    font.pixelSize: Theme.fontSmall
                    elide: Text.ElideRight
                }
            }
        }
    }
    Flow {
        id: buttons
        visible: children.length > 0
        width: parent.width
        leftPadding: face.width + Theme.spacingS
        spacing: Theme.spacingXs
    }
}
