import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Parlino

// The frame of every dialog: modal over a scrim, centred in the window, a raised card. Escape or
// a click outside closes it unless it is busy. The content is the dialog's own.
Popup {
    id: dialog
    // The card's width where the window allows it.
    property int preferredWidth: 460
    // While an operation runs the dialog stays until it ends.
    property bool busy: false

    parent: T.Overlay.overlay
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(preferredWidth, (parent ? parent.width : preferredWidth) - 2 * Theme.spacingXl)
    padding: Theme.spacingXl
    closePolicy: busy ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)

    T.Overlay.modal: Rectangle { color: Theme.scrim }

    background: Rectangle {
        radius: Theme.radiusL
        color: Theme.surface
        border.color: Theme.border
    }
}
