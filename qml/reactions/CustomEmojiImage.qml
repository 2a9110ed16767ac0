import QtQuick
import Parlino

// A custom emoji's picture. It loads through the content policy like every picture; an address
// the policy refuses, or one that fails, shows a neutral mark instead.
Item {
    id: root
    property string source
    property int size: 20

    implicitWidth: size
    implicitHeight: size

    Image {
        id: picture
        anchors.fill: parent
        visible: status === Image.Ready
        source: root.source
        sourceSize.width: root.size * 2
        sourceSize.height: root.size * 2
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
    AppIcon {
        objectName: "customEmojiPlaceholder"
        visible: picture.status !== Image.Ready
        anchors.centerIn: parent
        name: "smile"
        size: Math.round(root.size * 0.8)
        color: Theme.textFaint
    }
}
