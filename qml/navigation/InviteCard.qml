import QtQuick
import Parlino

// A server invite inside a direct message: the server, its size and state, and a join button.
Rectangle {
    id: card
    objectName: "inviteCard"
    property WorkspaceModel workspace
    property string code

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 2 * Theme.spacingL
    radius: Theme.radiusM
    color: Theme.surfaceRaised
    border.color: Theme.border

    InviteCardModel {
        id: invite
        code: card.code
    }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.spacingL }
        spacing: Theme.spacingM

        PlainText {
            text: I18n.t("social.inviteCard.kicker")
            color: Theme.accent
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 1.2
        }
        PlainText {
            objectName: "inviteCardNotice"
            visible: invite.state !== "ready"
            width: parent.width
            text: invite.state === "loading" ? I18n.t("social.inviteCard.loading")
                                             : I18n.t("social.inviteCard.unavailable")
            color: Theme.textMuted
            font.pixelSize: Theme.fontBody
            wrapMode: Text.WordWrap
        }
        Row {
            visible: invite.state === "ready"
            width: parent.width
            spacing: Theme.spacingM
            Rectangle {
                width: 48; height: 48; radius: 16
                color: Theme.accentStrong
                clip: true
                PlainText {
                    anchors.centerIn: parent
                    visible: icon.status !== Image.Ready
                    text: invite.initials
                    color: Theme.accentText
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
                Image {
                    id: icon
                    anchors.fill: parent
                    visible: status === Image.Ready
                    source: invite.iconUrl
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                }
            }
            Column {
                width: parent.width - 48 - Theme.spacingM
                spacing: 2
                PlainText {
                    objectName: "inviteServerName"
                    width: parent.width
                    text: invite.serverName
                    color: Theme.text
                    font.pixelSize: Theme.fontLarge
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                PlainText {
                    text: I18n.t("common.membersCount", {count: invite.memberCount})
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSmall
                }
                PlainText {
                    objectName: "inviteStatus"
                    text: invite.statusKey.length > 0 ? I18n.t(invite.statusKey) : ""
                    color: invite.canPress || invite.busy ? Theme.textFaint : Theme.warning
                    font.pixelSize: Theme.fontSmall
                }
            }
        }
        AppButton {
            objectName: "inviteJoin"
            width: parent.width
            text: I18n.t(invite.buttonKey)
            enabled: invite.canPress
            onClicked: invite.press()
        }
    }
}
