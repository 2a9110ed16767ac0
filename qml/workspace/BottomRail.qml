import QtQuick
import Parlino

// The strip under the columns: notifications on the left, servers in the middle, the user on the
// right, in the same widths as the columns above.
Rectangle {
    id: bar
    objectName: "bottomRail"
    required property WorkspaceModel model
    property int leftWidth: 238
    property int rightWidth: 252
    property int gap: Theme.spacingS
    signal addServerRequested()
    signal manageRequested(string serverId)

    implicitHeight: 76
    radius: Theme.radiusL
    color: Theme.surface
    border.color: Theme.border

    Item {
        id: left
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: bar.leftWidth
        NotificationLauncher {
            anchors { left: parent.left; leftMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
            showTitle: left.width > 150
        }
    }

    ServerRail {
        anchors { left: left.right; right: right.left; top: parent.top; bottom: parent.bottom
                  leftMargin: bar.gap; rightMargin: bar.gap }
        model: bar.model
        onAddServerRequested: bar.addServerRequested()
        onManageRequested: (serverId) => bar.manageRequested(serverId)
    }

    Item {
        id: right
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        width: bar.rightWidth
        readonly property userSummary user: bar.model.user
        readonly property string status: user.status || "online"

        Row {
            anchors { left: parent.left; right: parent.right; leftMargin: Theme.spacingM
                      rightMargin: Theme.spacingM; verticalCenter: parent.verticalCenter }
            spacing: Theme.spacingS
            Item {
                width: 36; height: 36
                Rectangle {
                    anchors.fill: parent
                    radius: 18
                    color: Theme.accentStrong
                    clip: true
                    PlainText {
                        anchors.centerIn: parent
                        visible: face.status !== Image.Ready
                        text: right.user.initial
                        color: Theme.accentText
                        font.pixelSize: 15
                        font.weight: Font.Bold
                    }
                    Image {
                        id: face
                        anchors.fill: parent
                        visible: status === Image.Ready
                        source: right.user.avatarUrl
                        asynchronous: true
                        fillMode: Image.PreserveAspectCrop
                    }
                }
                Rectangle {
                    anchors { right: parent.right; bottom: parent.bottom }
                    width: 12; height: 12; radius: 6
                    border.width: 2
                    border.color: Theme.surface
                    color: right.status === "online" ? Theme.success
                         : right.status === "idle" ? Theme.warning
                         : right.status === "dnd" ? Theme.danger : Theme.textFaint
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 36 - Theme.spacingS
                PlainText {
                    objectName: "userDisplayName"
                    width: parent.width
                    text: right.user.displayName
                    color: Theme.text
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                PlainText {
                    width: parent.width
                    text: I18n.t("presence." + right.status)
                    color: Theme.textFaint
                    font.pixelSize: Theme.fontSmall
                    elide: Text.ElideRight
                }
            }
        }
    }
}
