import QtQuick
import Parlino

// A round picture, or the letters standing in for it while there is none.
Rectangle {
    id: avatar
    property string source
    property string letters
    property int size: 40
    property color fill: Theme.surfaceHover

    width: size
    height: size
    radius: size / 2
    color: fill
    clip: true

    Image {
        id: picture
        anchors.fill: parent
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
        text: avatar.letters
        color: Theme.text
        font.pixelSize: Math.round(avatar.size * 0.38)
        font.weight: Font.Bold
    }
}
