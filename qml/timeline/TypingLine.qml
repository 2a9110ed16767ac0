import QtQuick
import Parlino

// Who else is typing here. It keeps its height when nobody is, so the composer does not jump.
Item {
    id: line
    property string text
    implicitHeight: 20

    Row {
        visible: line.text.length > 0
        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
        spacing: Theme.spacingS
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            // qmllint disable unqualified
            Repeater {
                model: 3
                delegate: Rectangle {
                    id: dot
                    required property int index
                    width: 5; height: 5; radius: 2.5
                    color: Theme.textMuted
                    SequentialAnimation on opacity {
                        running: line.visible && line.text.length > 0
                        loops: Animation.Infinite
                        PauseAnimation { duration: dot.index * 150 }
                        NumberAnimation { from: 0.3; to: 1; duration: 300 }
                        NumberAnimation { from: 1; to: 0.3; duration: 300 }
                        PauseAnimation { duration: (2 - dot.index) * 150 }
                    }
                }
            }
            // qmllint enable unqualified
        }
        PlainText {
            objectName: "typingText"
            anchors.verticalCenter: parent.verticalCenter
            text: line.text
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
        }
    }
}
