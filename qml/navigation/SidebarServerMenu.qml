import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The channel sidebar's server menu, opened from its header. A press on the header toggles it,
// so only presses outside the sidebar close it.
AppMenu {
    id: menu
    objectName: "sidebarServerMenu"
    property serverSummary info
    signal manageRequested()

    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    AppMenuItem {
        objectName: "sidebarMenuManage"
        danger: true
        text: menu.info.isOwner ? I18n.t("channelSidebar.serverMenu.deleteServer")
                                : I18n.t("channelSidebar.serverMenu.leaveServer")
        iconName: menu.info.isOwner ? "close" : "logout"
        onTriggered: {
            menu.close()
            menu.manageRequested()
        }
    }
}
