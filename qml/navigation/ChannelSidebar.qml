pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The active server's column: header with its menu, then the tree of categories and channels.
Rectangle {
    id: sidebar
    objectName: "channelSidebar"
    required property WorkspaceModel model
    signal manageRequested(string serverId)
    signal memberActivated(string userId, Item item)
    signal memberContextRequested(string userId, Item item, real x, real y)

    readonly property serverSummary server: model.activeServer

    radius: Theme.radiusL
    color: Theme.surface
    border.color: Theme.border
    clip: true

    // Header: banner, icon, name, chevron; a click or right click opens the server menu.
    AbstractButton {
        id: header
        objectName: "sidebarHeader"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: banner.visible ? 92 : 56
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: I18n.t("channelSidebar.serverMenuAria", {name: sidebar.server.name})
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        onClicked: serverMenu.opened ? serverMenu.close() : serverMenu.open()

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: serverMenu.open()
        }

        background: Rectangle {
            color: header.hovered ? Theme.surfaceHover : "transparent"
            border.width: header.visualFocus ? 2 : 0
            border.color: Theme.focusRing
            radius: Theme.radiusL
        }
        Image {
            id: banner
            anchors.fill: parent
            visible: status === Image.Ready
            source: sidebar.server.backgroundUrl
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            opacity: 0.45
            Accessible.name: I18n.t("channelSidebar.backgroundAlt",
                                    {name: sidebar.server.name})
        }
        Row {
            anchors { left: parent.left; right: chevron.left; bottom: parent.bottom
                      leftMargin: Theme.spacingM; rightMargin: Theme.spacingS
                      bottomMargin: Theme.spacingM }
            spacing: Theme.spacingS
            ServerAvatar {
                anchors.verticalCenter: parent.verticalCenter
                size: 30
                name: sidebar.server.name
                iconUrl: sidebar.server.iconUrl
                highlighted: true
            }
            PlainText {
                objectName: "sidebarServerName"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 38
                text: sidebar.server.name
                color: Theme.text
                font.pixelSize: Theme.fontLarge
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
        }
        AppIcon {
            id: chevron
            anchors { right: parent.right; rightMargin: Theme.spacingM; bottom: parent.bottom
                      bottomMargin: Theme.spacingM + 6 }
            name: "chevron-down"
            size: 16
            color: Theme.textMuted
            rotation: serverMenu.opened ? 180 : 0
            Behavior on rotation { NumberAnimation { duration: 120 } }
        }
    }

    Rectangle {
        id: divider
        anchors { left: parent.left; right: parent.right; top: header.bottom }
        height: 1
        color: Theme.border
    }

    PlainText {
        id: toolbar
        anchors { left: parent.left; top: divider.bottom; leftMargin: Theme.spacingL
                  topMargin: Theme.spacingM }
        text: I18n.t("channelSidebar.toolbar.channels")
        color: Theme.textFaint
        font.pixelSize: Theme.fontSmall
        font.weight: Font.Bold
        font.capitalization: Font.AllUppercase
        font.letterSpacing: 1.2
    }

    ListView {
        id: tree
        objectName: "channelTree"
        anchors { left: parent.left; right: parent.right; top: toolbar.bottom; bottom: parent.bottom
                  topMargin: Theme.spacingS; leftMargin: Theme.spacingS; rightMargin: Theme.spacingS
                  bottomMargin: Theme.spacingS }
        clip: true
        model: sidebar.model.channels
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: true
        activeFocusOnTab: true
        highlightFollowsCurrentItem: false
        currentIndex: -1
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        onMovementStarted: serverMenu.close()

        Keys.onReturnPressed: activateCurrent()
        Keys.onEnterPressed: activateCurrent()
        Keys.onSpacePressed: activateCurrent()
        onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0

        function activateCurrent() {
            const row = currentItem as ChannelTreeRow
            if (row)
                row.activate()
        }

        delegate: ChannelTreeRow {
            width: ListView.view.width
            workspace: sidebar.model
            focused: ListView.isCurrentItem && tree.activeFocus
            onPressedRow: tree.currentIndex = index
            onMemberActivated: (userId, item) => sidebar.memberActivated(userId, item)
            onMemberContextRequested: (userId, item, x, y) =>
                sidebar.memberContextRequested(userId, item, x, y)
        }
    }

    SidebarServerMenu {
        id: serverMenu
        y: header.height
        x: Theme.spacingS
        width: sidebar.width - 2 * Theme.spacingS
        info: sidebar.server
        onManageRequested: sidebar.manageRequested(sidebar.server.id)
    }
}
