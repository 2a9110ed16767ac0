pragma ComponentBehavior: Bound

import QtQuick
import Parlino

// The bottom rail's server strip: home, one button per server, add.
Item {
    id: rail
    objectName: "serverRail"
    required property WorkspaceModel model
    signal addServerRequested()
    signal manageRequested(string serverId)

    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
        spacing: 2

        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.t("serverSidebar.dockLabel")
            color: Theme.textFaint
            font.pixelSize: 10
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 1.2
        }

        Row {
            id: strip
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.spacingXs
            Accessible.role: Accessible.PageTabList
            Accessible.name: I18n.t("serverSidebar.dockLabel")

            RailButton {
                id: home
                objectName: "railHome"
                label: I18n.t("serverSidebar.homeAria")
                tip: "Parlino"
                active: rail.model.workspace === WorkspaceModel.FriendsSpace
                badge: rail.model.homeBadge
                onClicked: rail.model.goHome()
                Rectangle {
                    anchors.fill: parent
                    radius: home.active ? 13 : 20
                    color: home.active ? Theme.accentStrong : Theme.surfaceRaised
                    Behavior on radius { NumberAnimation { duration: 120 } }
                    BrandMark { anchors.centerIn: parent; size: 22 }
                }
            }

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 1; height: 28
                color: Theme.border
            }

            ListView {
                id: servers
                objectName: "railServers"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(contentWidth,
                                rail.width - home.width - add.width - 4 * strip.spacing - 8)
                height: 52
                orientation: ListView.Horizontal
                spacing: Theme.spacingXs
                clip: true
                interactive: contentWidth > width
                boundsBehavior: Flickable.StopAtBounds
                model: rail.model.servers
                delegate: RailButton {
                    id: serverButton
                    required property var model
                    required property int index
                    readonly property string serverId: model.id
                    objectName: "railServer_" + index
                    y: 2
                    label: model.name
                    active: rail.model.workspace === WorkspaceModel.ServerSpace && model.isActive
                    onClicked: rail.model.selectServer(serverId)
                    ServerAvatar {
                        anchors.fill: parent
                        size: 40
                        name: serverButton.model.name
                        iconUrl: serverButton.model.iconUrl || ""
                        highlighted: serverButton.active || serverButton.hovered
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: (point) => {
                            const at = serverButton.mapToItem(null, point.position.x,
                                                              point.position.y)
                            menu.openFor(serverButton.serverId, at.x, at.y)
                        }
                    }
                    Keys.onMenuPressed: {
                        const at = serverButton.mapToItem(null, 0, serverButton.height)
                        menu.openFor(serverButton.serverId, at.x, at.y)
                    }
                }
            }

            RailButton {
                id: add
                objectName: "railAddServer"
                label: I18n.t("serverSidebar.addServer")
                onClicked: rail.addServerRequested()
                Rectangle {
                    anchors.fill: parent
                    radius: 20
                    color: add.hovered ? Theme.accentStrong : Theme.surfaceRaised
                    border.color: add.hovered ? "transparent" : Theme.border
                    AppIcon {
                        anchors.centerIn: parent
                        name: "plus"
                        size: 18
                        color: add.hovered ? Theme.accentText : Theme.accent
                    }
                }
            }
        }
    }

    ServerContextMenu {
        id: menu
        model: rail.model
        onManageRequested: (serverId) => rail.manageRequested(serverId)
    }
}
