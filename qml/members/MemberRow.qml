import QtQuick
import Parlino

// One row of the member list: a group title, or a member with picture or initial, presence dot,
// name in the member's colour, the bot badge and a status line. The list sets the height, fixed
// per kind, so that it knows its length without building every row.
Item {
    id: row
    required property int index
    required property string kind
    required property string rowKey
    required property string title
    required property string userId
    required property string label
    required property string avatarUrl
    required property string initial
    required property string memberColor
    required property string presenceColor
    required property string presenceLabel
    required property string statusLine
    required property bool isBot

    readonly property bool isTitle: kind === "title"

    signal activated(string userId, Item item)
    signal contextRequested(string userId, Item item, real x, real y)

    objectName: isTitle ? "memberGroup_" + rowKey : "memberRow_" + userId
    activeFocusOnTab: !isTitle
    Accessible.role: isTitle ? Accessible.Heading : Accessible.Button
    Accessible.name: isTitle ? title : label + ", " + statusLine

    Keys.onReturnPressed: row.activated(row.userId, row)
    Keys.onEnterPressed: row.activated(row.userId, row)
    Keys.onSpacePressed: row.activated(row.userId, row)

    PlainText {
        objectName: "memberGroupTitle"
        visible: row.isTitle
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                  leftMargin: Theme.spacingS; bottomMargin: Theme.spacingXs }
        text: row.title
        color: Theme.textFaint
        font.pixelSize: Theme.fontSmall - 1
        font.weight: Font.Bold
        font.capitalization: Font.AllUppercase
        font.letterSpacing: 0.8
        elide: Text.ElideRight
    }

    Rectangle {
        visible: !row.isTitle
        anchors { fill: parent; topMargin: 1; bottomMargin: 1 }
        radius: Theme.radiusS
        color: pointer.pressed ? Theme.surfaceRaised
             : pointer.containsMouse || row.activeFocus ? Theme.surfaceHover : "transparent"
        border.width: row.activeFocus ? 1 : 0
        border.color: Theme.focusRing

        PersonAvatar {
            id: face
            anchors { left: parent.left; leftMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
            size: 32
            source: row.avatarUrl
            initial: row.initial
            statusColor: row.presenceColor

            HoverHandler { id: dotHover }
            AppToolTip {
                visible: dotHover.hovered && row.presenceLabel.length > 0
                text: row.presenceLabel
                delay: 400
            }
        }
        Column {
            anchors { left: face.right; right: parent.right; leftMargin: Theme.spacingS
                      rightMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
            spacing: 1
            Row {
                width: parent.width
                spacing: Theme.spacingXs
                PlainText {
                    objectName: "memberLabel"
                    width: Math.min(implicitWidth, parent.width - (bot.visible ? bot.width + parent.spacing : 0))
                    text: row.label
                    color: row.memberColor.length > 0 ? row.memberColor : Theme.text
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Rectangle {
                    id: bot
                    visible: row.isBot
                    anchors.verticalCenter: parent.verticalCenter
                    width: botText.implicitWidth + 8
                    height: 15
                    radius: 4
                    color: Theme.accent
                    PlainText {
                        id: botText
                        anchors.centerIn: parent
                        text: I18n.t("common.botBadge")
                        color: Theme.accentText
                        font.pixelSize: 9
                        font.weight: Font.Bold
                    }
                }
            }
            PlainText {
                objectName: "memberStatusLine"
                width: parent.width
                text: row.statusLine
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
                elide: Text.ElideRight
            }
        }
        MouseArea {
            id: pointer
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: Qt.PointingHandCursor
            onClicked: (mouse) => {
                if (mouse.button === Qt.RightButton) {
                    const at = row.mapToItem(null, mouse.x, mouse.y)
                    row.contextRequested(row.userId, row, at.x, at.y)
                } else {
                    row.activated(row.userId, row)
                }
            }
        }
    }
}
