import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The channel sidebar's server menu, opened from its header.
Popup {
    id: menu
    objectName: "sidebarServerMenu"
    property var info: ({})
    signal manageRequested()

    padding: Theme.spacingXs
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    Connections {
        target: menu.parent ? menu.parent.Window.window : null
        enabled: menu.opened
        function onWidthChanged() { menu.close() }
        function onHeightChanged() { menu.close() }
        function onActiveChanged() { if (!menu.parent.Window.window.active) menu.close() }
    }

    background: Rectangle {
        radius: Theme.radiusM
        color: Theme.surfaceRaised
        border.color: Theme.borderStrong
    }

    contentItem: Column {
        spacing: 2
        MenuEntry {
            objectName: "sidebarMenuManage"
            width: parent.width
            danger: true
            text: menu.info.isOwner ? I18n.t("channelSidebar.serverMenu.deleteServer")
                                    : I18n.t("channelSidebar.serverMenu.leaveServer")
            iconName: menu.info.isOwner ? "close" : "logout"
            onClicked: {
                menu.close()
                menu.manageRequested()
            }
        }
    }
}
