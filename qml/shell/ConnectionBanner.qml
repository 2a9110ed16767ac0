import QtQuick
import Parlino

// A strip under the title bar while the live connection is down or being restored, with a manual
// reconnect.
Rectangle {
    id: banner
    objectName: "connectionBanner"
    readonly property bool offline: connection.note === "offline"

    visible: connection.shown
    implicitHeight: visible ? row.implicitHeight + 2 * Theme.spacingS : 0
    color: offline ? Theme.dangerSoft : Theme.accentSoft
    border.color: offline ? Theme.danger : Theme.accentStrong

    ConnectionBannerModel {
        id: connection
        objectName: "connectionBannerModel"
    }

    Row {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                  leftMargin: Theme.spacingL; rightMargin: Theme.spacingL }
        spacing: Theme.spacingM

        Pill {
            id: note
            objectName: "connectionNote"
            anchors.verticalCenter: parent.verticalCenter
            text: connection.note
            tint: banner.offline ? Theme.danger : Theme.accent
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - note.width - reconnect.width - 2 * row.spacing
            spacing: 2
            PlainText {
                objectName: "connectionTitle"
                width: parent.width
                text: connection.title
                color: Theme.text
                font.pixelSize: Theme.fontBody
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            PlainText {
                objectName: "connectionBody"
                width: parent.width
                text: connection.body
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        AppButton {
            id: reconnect
            objectName: "connectionReconnect"
            anchors.verticalCenter: parent.verticalCenter
            tone: "secondary"
            text: connection.buttonText
            enabled: connection.buttonEnabled
            onClicked: connection.reconnect()
        }
    }
}
