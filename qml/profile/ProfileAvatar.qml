import QtQuick
import Parlino

// A round picture (or the initial) with the presence dot at its lower right.
Item {
    id: avatar
    property string source
    property string initial
    property color presence: "#8e97ab"
    property color ring: Theme.surface
    property int size: 72

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.surfaceHover
        border.color: avatar.ring
        border.width: 4
        clip: true
        Image {
            id: picture
            anchors.fill: parent
            anchors.margins: 4
            visible: status === Image.Ready
            source: avatar.source
            sourceSize.width: avatar.size * 2
            sourceSize.height: avatar.size * 2
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
        }
        PlainText {
            visible: !picture.visible
            anchors.centerIn: parent
            text: avatar.initial
            color: Theme.text
            font.pixelSize: avatar.size * 0.4
            font.weight: Font.Bold
        }
    }
    Rectangle {
        objectName: "presenceDot"
        width: avatar.size * 0.26
        height: width
        radius: width / 2
        anchors { right: parent.right; bottom: parent.bottom; margins: 2 }
        color: avatar.presence
        border.color: avatar.ring
        border.width: 3
    }
}
