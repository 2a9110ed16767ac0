import QtQuick
import Parlino

// The person selected in the conversation list: the servers they share with the user, and
// "Remove friend" for a friend.
PanelSection {
    id: selected
    required property SocialPanelModel panel
    readonly property contactSummary contact: panel.selectedContact

    kicker: I18n.t("social.conversationPanel.selectedKicker")
    title: I18n.t("social.conversationPanel.sharedServersTitle")

    PersonRow {
        width: parent.width
        displayName: selected.contact.displayName
        username: selected.contact.username
        avatarUrl: selected.contact.avatarUrl
        initial: selected.contact.initial
        statusLabel: selected.panel.selectedStatusLabel
        statusColor: selected.panel.selectedStatusColor

        PanelButton {
            objectName: "removeFriendButton"
            visible: selected.contact.isFriend
            tone: "danger"
            label: I18n.t("social.actions.removeFriend")
            busyLabel: I18n.t("social.actions.removingFriend")
            busy: selected.panel.busyKey === "remove:" + selected.contact.userId
            onClicked: selected.panel.removeFriend(selected.contact.userId)
        }
    }

    // Qt 6.4's qmllint cannot bind a delegate with required properties to this file.
    // qmllint disable unqualified
    Repeater {
        model: selected.panel.sharedServers
        delegate: Row {
            id: server
            required property var modelData
            objectName: "sharedServer"
            width: selected.contentWidth
            spacing: Theme.spacingS

            Rectangle {
                width: 30; height: 30
                radius: Theme.radiusS
                color: Theme.surfaceHover
                border.color: Theme.border
                clip: true
                PlainText {
                    anchors.centerIn: parent
                    visible: icon.status !== Image.Ready
                    text: server.modelData.initial
                    color: Theme.text
                    font.pixelSize: Theme.fontSmall
                    font.weight: Font.Bold
                }
                Image {
                    id: icon
                    anchors.fill: parent
                    visible: status === Image.Ready
                    source: server.modelData.iconUrl
                    asynchronous: true
                    sourceSize.width: 60
                    sourceSize.height: 60
                    fillMode: Image.PreserveAspectCrop
                }
            }
            Column {
                width: server.width - 30 - server.spacing
                anchors.verticalCenter: parent.verticalCenter
                PlainText {
                    width: parent.width
                    text: server.modelData.name
                    color: Theme.text
                    font.pixelSize: Theme.fontSmall + 1
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                PlainText {
                    width: parent.width
                    text: server.modelData.members
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSmall
                    elide: Text.ElideRight
                }
            }
        }
    }
    // qmllint enable unqualified
    PlainText {
        objectName: "noSharedServer"
        visible: selected.panel.sharedServers.length === 0
        width: parent.width
        text: selected.contact.isFriend ? I18n.t("social.conversationPanel.noSharedServerFriend")
                                        : I18n.t("social.conversationPanel.noSharedServerUser")
        color: Theme.textMuted
        font.pixelSize: Theme.fontSmall
        wrapMode: Text.WordWrap
    }
}
