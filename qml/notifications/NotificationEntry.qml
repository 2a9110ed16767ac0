import QtQuick
import QtQuick.Controls.Basic
import Parlino

// One notification: avatar, kind and time, headline, preview, where it happened, and an unread
// dot. Clicking it opens the notification.
AbstractButton {
    id: entry
    required property string notificationId
    required property bool unread
    required property string createdAt
    required property string timeLabel
    required property string kindLabel
    required property string kindIcon
    required property string headline
    required property string preview
    required property string contextLine
    required property string avatarUrl
    required property string avatarInitial
    // The list's keyboard position.
    property bool current: false
    signal activated()

    implicitHeight: 96
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    objectName: "notificationEntry"
    Accessible.role: Accessible.Button
    Accessible.name: headline + ". " + preview
    onClicked: activated()

    Rectangle {
        id: avatar
        anchors { left: parent.left; leftMargin: Theme.spacingM; top: parent.top
                  topMargin: Theme.spacingM }
        width: 40; height: 40; radius: 20
        color: Theme.accentStrong
        clip: true
        PlainText {
            anchors.centerIn: parent
            visible: face.status !== Image.Ready
            text: entry.avatarInitial
            color: Theme.accentText
            font.pixelSize: 16
            font.weight: Font.Bold
        }
        Image {
            id: face
            anchors.fill: parent
            visible: status === Image.Ready
            source: entry.avatarUrl
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
        }
    }

    Column {
        anchors { left: avatar.right; leftMargin: Theme.spacingM; right: trailing.left
                  rightMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
        spacing: 3
        Row {
            spacing: Theme.spacingXs + 2
            Item {
                width: 14; height: 14
                anchors.verticalCenter: parent.verticalCenter
                AppIcon {
                    visible: entry.kindIcon === "smile"
                    anchors.centerIn: parent
                    name: visible ? "smile" : ""
                    size: 14
                    color: Theme.accent
                }
                PlainText {
                    visible: entry.kindIcon !== "smile"
                    anchors.centerIn: parent
                    text: "@"
                    color: Theme.accent
                    font.pixelSize: 13
                    font.weight: Font.Bold
                }
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: entry.kindLabel
                color: Theme.accent
                font.pixelSize: Theme.fontSmall
                font.weight: Font.DemiBold
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: "·"
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
            }
            PlainText {
                objectName: "notificationTime"
                anchors.verticalCenter: parent.verticalCenter
                text: entry.timeLabel
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
            }
        }
        PlainText {
            width: parent.width
            text: entry.headline
            color: Theme.text
            font.pixelSize: Theme.fontBody
            font.weight: entry.unread ? Font.Bold : Font.DemiBold
            elide: Text.ElideRight
        }
        PlainText {
            width: parent.width
            text: entry.preview
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall + 1
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        PlainText {
            width: parent.width
            text: entry.contextLine
            color: Theme.textFaint
            font.pixelSize: Theme.fontSmall
            elide: Text.ElideRight
        }
    }

    Row {
        id: trailing
        anchors { right: parent.right; rightMargin: Theme.spacingM
                  verticalCenter: parent.verticalCenter }
        spacing: Theme.spacingS
        Rectangle {
            objectName: "notificationUnreadDot"
            visible: entry.unread
            anchors.verticalCenter: parent.verticalCenter
            width: 8; height: 8; radius: 4
            color: Theme.accent
        }
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron-down"
            rotation: -90
            size: 16
            color: entry.hovered || entry.current ? Theme.text : Theme.textFaint
        }
    }

    background: Rectangle {
        radius: Theme.radiusM
        color: entry.down ? Theme.surfaceHover
             : entry.hovered || entry.current ? Theme.surfaceHover
             : entry.unread ? Theme.surfaceRaised : "transparent"
        border.width: entry.current ? 2 : 0
        border.color: Theme.focusRing
    }
}
