import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The one menu look: a raised card of AppMenuItem rows, with arrow keys, Enter and Escape.
// A resized or deactivated window closes it, so no menu is left where its anchor no longer is.
Menu {
    id: menu
    // Width of the card when the instance does not set one.
    property int preferredWidth: 212

    padding: Theme.spacingXs
    margins: Theme.spacingXs
    overlap: 0

    delegate: AppMenuItem {}

    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: false
        spacing: 2
        currentIndex: menu.currentIndex
    }

    background: Rectangle {
        implicitWidth: menu.preferredWidth
        radius: Theme.radiusM
        color: Theme.surfaceRaised
        border.color: Theme.borderStrong
    }

    Connections {
        target: menu.parent ? menu.parent.Window.window : null
        enabled: menu.opened
        function onWidthChanged() { menu.close() }
        function onHeightChanged() { menu.close() }
        function onActiveChanged() {
            const window = menu.parent ? menu.parent.Window.window : null
            if (window && !window.active)
                menu.close()
        }
    }
}
