import QtQuick
import Parlino

// A small pill with a count ("99+" above 99); nothing when the text is empty.
Rectangle {
    id: badge
    property string text
    property color fill: Theme.danger
    property color ink: "#ffffff"

    visible: text.length > 0
    implicitHeight: 18
    implicitWidth: Math.max(18, label.implicitWidth + 10)
    radius: 9
    color: fill

    PlainText {
        id: label
        anchors.centerIn: parent
        text: badge.text
        color: badge.ink
        font.pixelSize: 11
        font.weight: Font.Bold
    }
}
