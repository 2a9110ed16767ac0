pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Parlino

// The toasts of the interface, oldest on top, right-aligned at the window's bottom right; a click
// removes one. They sit in the window's overlay above every dialog (a modeless layer with a higher
// z), and only the cards take the pointer: presses anywhere else reach what lies below.
Popup {
    id: layer
    parent: T.Overlay.overlay
    z: 1000
    visible: App.toasts.count > 0
    modal: false
    dim: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 0
    margins: 0
    width: Math.min(380, (parent ? parent.width : 380) - 2 * Theme.spacingL)
    x: (parent ? parent.width : width) - width - Theme.spacingL
    y: (parent ? parent.height : height) - height - Theme.spacingL
    background: null

    Column {
        id: stack
        objectName: "toastStack"
        width: parent.width
        spacing: Theme.spacingS

        Repeater {
            model: App.toasts
            delegate: Item {
                id: entry
                required property string toastId
                required property string message
                required property int type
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
}
