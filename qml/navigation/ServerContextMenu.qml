import QtQuick
import QtQuick.Controls
import Parlino

// The server rail's menu for one server, placed at the pointer and kept inside the window.
Popup {
    id: menu
    objectName: "serverContextMenu"
    property WorkspaceModel model
    property string serverId
    property var info: ({})
    signal manageRequested(string serverId)

    parent: Overlay.overlay
    width: 212
    padding: Theme.spacingXs
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function openFor(id, pointerX, pointerY) {
        serverId = id
        info = model.serverInfo(id)
        const win = parent
        x = Math.max(0, Math.min(pointerX, win.width - 212))
        y = Math.max(0, Math.min(pointerY, win.height - 96))
        open()
    }

    // A moved or unfocused window leaves no menu hanging.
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
            objectName: "serverMenuManage"
            width: parent.width
            danger: true
            text: menu.info.isOwner ? I18n.t("serverSidebar.menu.delete")
                                    : I18n.t("serverSidebar.menu.leave")
            iconName: menu.info.isOwner ? "close" : "logout"
            onClicked: {
                menu.close()
                menu.manageRequested(menu.serverId)
            }
        }
    }
}
