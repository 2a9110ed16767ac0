import QtQuick
import QtQuick.Templates as T
import Parlino

// The server rail's menu for one server, placed at the pointer and kept inside the window.
AppMenu {
    id: menu
    objectName: "serverContextMenu"
    property WorkspaceModel model
    property string serverId
    property serverSummary info
    signal manageRequested(string serverId)

    parent: T.Overlay.overlay

    function openFor(id: string, pointerX: real, pointerY: real) {
        serverId = id
        info = model.serverInfo(id)
        popup(pointerX, pointerY)
    }

    AppMenuItem {
        objectName: "serverMenuManage"
        danger: true
        text: menu.info.isOwner ? I18n.t("serverSidebar.menu.delete")
                                : I18n.t("serverSidebar.menu.leave")
        iconName: menu.info.isOwner ? "close" : "logout"
        onTriggered: {
            menu.close()
            menu.manageRequested(menu.serverId)
        }
    }
}
