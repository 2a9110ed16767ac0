import QtQuick
import Parlino

// The toasts of the interface, oldest on top, right-aligned; a click removes one.
Column {
    id: stack
    objectName: "toastStack"
    spacing: Theme.spacingS
    visible: App.toasts.count > 0

    Repeater {
        model: App.toasts
        delegate: Item {
            id: entry
            required property string toastId
            required property string message
            required property string type
            objectName: "toast_" + toastId
            x: stack.width - width
            width: Math.min(stack.width, card.implicitWidth)
            height: card.implicitHeight

            Toast {
                id: card
                anchors.fill: parent
                message: entry.message
                tone: entry.type
                opacity: 0
                Component.onCompleted: opacity = 1
                Behavior on opacity { NumberAnimation { duration: 160 } }
            }
            MouseArea {
                objectName: "toastArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: App.toasts.remove(entry.toastId)
            }
        }
    }
}
