import QtQuick
import Parlino

// One conversation of the list: avatar, title and time, its kind with voice and unread counts,
// and the last message.
Rectangle {
    id: row
    required property int index
    required property string id
    required property string title
    required property string avatarText
    required property string timeText
    required property bool isGroup
    required property int voiceCount
    required property int unread
    required property string lastLine
    required property bool selected

    signal clicked()

    objectName: "conversationRow_" + index
    width: ListView.view ? ListView.view.width : implicitWidth
    height: 78
    radius: Theme.radiusM
    color: row.selected ? Theme.accentSoft : area.containsMouse ? Theme.surfaceRaised : "transparent"
    border.color: row.selected ? Theme.accent : "transparent"
    Accessible.role: Accessible.Button
    Accessible.name: row.title

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.clicked()
    }

    ContactAvatar {
        id: avatar
        anchors { left: parent.left; leftMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
        size: 38
        letters: row.avatarText
        fill: row.isGroup ? Theme.accentStrong : Theme.surfaceHover
    }

    Column {
        anchors { left: avatar.right; leftMargin: Theme.spacingS; right: parent.right
                  rightMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
        spacing: 3

        PlainText {
            id: titleText
            objectName: "conversationRowTitle"
            width: parent.width
            text: row.title
            color: Theme.text
            font.pixelSize: Theme.fontBody
            font.weight: row.unread > 0 ? Font.Bold : Font.DemiBold
            elide: Text.ElideRight
        }
        Item {
            width: parent.width
            height: Math.max(kind.implicitHeight, 18)
            Row {
                id: kind
                anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                spacing: Theme.spacingXs
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.isGroup ? I18n.t("social.inbox.groupLabel") : I18n.t("social.inbox.directLabel")
                    color: Theme.textMuted
                    font.pixelSize: 11
                }
                Pill {
                    objectName: "conversationVoice"
                    visible: row.voiceCount > 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: I18n.t("social.inbox.inVoiceCount", {count: row.voiceCount})
                    tint: Theme.success
                }
                CountBadge {
                    objectName: "conversationUnread"
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.unread > 0 ? (row.unread > 99 ? "99+" : String(row.unread)) : ""
                }
            }
            PlainText {
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                text: row.timeText
                color: Theme.textFaint
                font.pixelSize: 11
            }
        }
        PlainText {
            objectName: "conversationLastLine"
            width: parent.width
            text: row.lastLine
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
