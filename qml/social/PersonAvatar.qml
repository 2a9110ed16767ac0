import QtQuick
import Parlino

// A person's picture, or the first letter of their name while there is none, with an optional
// presence dot.
Item {
    id: avatar
    property string source
    property string initial
    // The dot's colour; no dot while empty.
    property string statusColor
    property int size: 32

    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.accentStrong
        clip: true
        PlainText {
            anchors.centerIn: parent
            visible: face.status !== Image.Ready
            text: avatar.initial
            color: Theme.accentText
            font.pixelSize: Math.round(avatar.size * 0.42)
            font.weight: Font.Bold
        }
        Image {
            id: face
            anchors.fill: parent
            visible: status === Image.Ready
            source: avatar.source
            asynchronous: true
            sourceSize.width: avatar.size * 2
            sourceSize.height: avatar.size * 2
            fillMode: Image.PreserveAspectCrop
        }
    }
    Rectangle {
        visible: avatar.statusColor.length > 0
        anchors { right: parent.right; bottom: parent.bottom; rightMargin: -2; bottomMargin: -2 }
        width: 11; height: 11; radius: 5.5
        border.width: 2
        border.color: Theme.surfaceRaised
        color: avatar.statusColor.length > 0 ? avatar.statusColor : "transparent"
    }
}
