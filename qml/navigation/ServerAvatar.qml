import QtQuick
import Parlino

// A server's icon, or its initials on a tinted tile while there is none (or it fails to load).
Rectangle {
    id: avatar
    property string name
    property string iconUrl
    property int size: 44
    property bool highlighted: false

    width: size
    height: size
    radius: highlighted ? size * 0.32 : size / 2
    color: highlighted ? Theme.accentStrong : Theme.surfaceRaised
    clip: true
    Behavior on radius { NumberAnimation { duration: 120 } }
    Behavior on color { ColorAnimation { duration: 120 } }

    PlainText {
        anchors.centerIn: parent
        visible: icon.status !== Image.Ready
        text: NavFormat.initials(avatar.name)
        color: avatar.highlighted ? Theme.accentText : Theme.text
        font.pixelSize: Math.round(avatar.size * 0.36)
        font.weight: Font.Bold
    }
    Image {
        id: icon
        anchors.fill: parent
        visible: status === Image.Ready
        source: avatar.iconUrl
        asynchronous: true
        cache: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: avatar.size * 2
        sourceSize.height: avatar.size * 2
    }
}
