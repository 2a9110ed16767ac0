import QtQuick
import Parlino

// What a member can be clicked for, mounted once by the workspace: the popout of a member row
// and the member actions menu of a row or of a message's author, with the menu's dialogs.
Item {
    id: interactions
    objectName: "memberInteractions"
    property alias menuModel: menuModel
    property alias menu: menu
    property alias dialog: dialog

    // A member row was activated: its popout, anchored to the row.
    function openPopout(userId: string, item: Item) {
        menuModel.clear()
        const at = item.mapToItem(null, 0, 0, item.width, item.height)
        MemberRequests.openListPopout(userId, Qt.rect(at.x, at.y, at.width, at.height))
    }
    // A member row asked for its menu at (x, y) in the row's coordinates. Nothing to offer opens
    // nothing (an open menu closes).
    function openMenu(userId: string, item: Item, x: real, y: real) {
        menu.close()
        const serverId = MemberRequests.activeServerId()
        if (serverId.length === 0)
            return
        if (!menuModel.openFor(serverId, userId, MemberMenuModel.MemberListPlace))
            return
        const at = item.mapToItem(null, x, y)
        menu.showAt(at.x, at.y)
    }
    // A message's author asked for the menu at (x, y) in window coordinates; it always opens.
    function openAuthorMenu(serverId: string, userId: string, name: string, x: real, y: real) {
        menu.close()
        menuModel.openFor(serverId, userId, MemberMenuModel.MessageAuthorPlace, name)
        menu.showAt(x, y)
    }

    MemberMenuModel { id: menuModel }

    Connections {
        target: MemberRequests
        function onAuthorMenuRequested(serverId: string, userId: string, name: string,
                                       x: real, y: real) {
            interactions.openAuthorMenu(serverId, userId, name, x, y)
        }
    }

    MemberMenu {
        id: menu
        member: menuModel
        onTimeoutRequested: interactions.openDialog(ModerationDialogModel.Timeout)
        onBanRequested: interactions.openDialog(ModerationDialogModel.Ban)
        onKickRequested: interactions.openDialog(ModerationDialogModel.Kick)
    }

    function openDialog(kind: int) {
        dialog.openFor(kind, menuModel.serverId, menuModel.userId, menuModel.name,
                       menuModel.username,
                       menuModel.place === MemberMenuModel.MessageAuthorPlace)
    }

    ModerationDialog { id: dialog }
}
