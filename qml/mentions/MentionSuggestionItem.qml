import QtQuick
import Parlino

// One mention suggestion: a user's avatar (or first letter) with a status dot, or a role's colour
// dot, then the label and the secondary label.
Item {
    id: row
    required property string type
    required property string label
    required property string secondaryLabel
    required property string avatarUrl
    required property string colorHex
    required property string status
    required property bool highlighted

    objectName: "mentionSuggestion"
    height: 36
    Accessible.role: Accessible.ListItem
    Accessible.name: label + " " + secondaryLabel
    Accessible.selected: highlighted

    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusS
        color: row.highlighted ? Theme.surfaceHover
             : hover.hovered ? Qt.rgba(1, 1, 1, 0.03) : "transparent"
    }

    Item {
        id: mark
        anchors { left: parent.left; leftMargin: Theme.spacingS
                  verticalCenter: parent.verticalCenter }
        width: 24; height: 24

        Rectangle {
            id: avatar
            visible: row.type === "user"
            anchors.fill: parent
            radius: width / 2
            color: Theme.accentStrong
            clip: true
            PlainText {
                anchors.centerIn: parent
                visible: face.status !== Image.Ready
                text: row.label.length > 0
                      ? String.fromCodePoint(row.label.codePointAt(0)).toUpperCase() : ""
                color: Theme.accentText
                font.pixelSize: 11
                font.weight: Font.Bold
            }
            Image {
                id: face
                anchors.fill: parent
                visible: status === Image.Ready
                source: row.type === "user" ? row.avatarUrl : ""
                asynchronous: true
                sourceSize.width: 48
                sourceSize.height: 48
                fillMode: Image.PreserveAspectCrop
            }
        }
        Rectangle {
            visible: row.type === "user"
            anchors { right: parent.right; bottom: parent.bottom
                      rightMargin: -2; bottomMargin: -2 }
            width: 10; height: 10; radius: 5
            border.width: 2
            border.color: Theme.surfaceRaised
            color: row.status === "online" ? Theme.success
                 : row.status === "idle" ? Theme.warning
                 : row.status === "dnd" ? Theme.danger : Theme.textFaint
        }
        Rectangle {
            visible: row.type === "role"
            anchors.centerIn: parent
            width: 12; height: 12; radius: 6
            color: row.colorHex.length > 0 ? row.colorHex : "#5c6578"
        }
    }

    Row {
        anchors { left: mark.right; leftMargin: Theme.spacingS; right: parent.right
                  rightMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
        spacing: Theme.spacingS
        PlainText {
            id: labelText
            objectName: "mentionSuggestionLabel"
            width: Math.min(implicitWidth, parent.width * 0.6)
            text: row.label
            color: row.type === "user" && row.colorHex.length > 0 ? row.colorHex : Theme.text
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        PlainText {
            width: parent.width - x
            anchors.baseline: labelText.baseline
            text: row.secondaryLabel
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
            elide: Text.ElideRight
        }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
}
