import QtQuick
import Parlino

// An invite link that was opened: the server it leads to, joined only on Join.
AppDialog {
    id: dialog
    objectName: "invitePreviewDialog"
    required property DeepLinkPromptModel prompt

    preferredWidth: 440
    busy: prompt.busy

    Connections {
        target: dialog.prompt
        function onChanged() { dialog.prompt.invitePending ? dialog.open() : dialog.close() }
    }
    Component.onCompleted: if (prompt.invitePending) open()
    onClosed: prompt.cancelInvite()

    InviteCardModel {
        id: invite
        code: dialog.prompt.inviteCode
    }

    Column {
        width: parent.width
        spacing: Theme.spacingL

        DialogHeading {
            width: parent.width
            kicker: I18n.t("social.inviteCard.kicker")
            title: I18n.t("app.invite.previewTitle")
            body: I18n.t("app.invite.previewBody")
        }

        Rectangle {
            objectName: "invitePreviewCard"
            width: parent.width
            implicitHeight: cardColumn.implicitHeight + 2 * Theme.spacingL
            radius: Theme.radiusM
            color: Theme.surfaceRaised
            border.color: Theme.border

            Column {
                id: cardColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.spacingL }
                spacing: Theme.spacingM

                PlainText {
                    objectName: "invitePreviewNotice"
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
                            objectName: "invitePreviewServer"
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
                            text: invite.statusKey.length > 0 ? I18n.t(invite.statusKey) : ""
                            color: invite.canPress ? Theme.textFaint : Theme.warning
                            font.pixelSize: Theme.fontSmall
                        }
                    }
                }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: Theme.spacingS
            AppButton {
                objectName: "invitePreviewCancel"
                tone: "secondary"
                text: I18n.t("common.cancel")
                enabled: !dialog.prompt.busy
                onClicked: dialog.prompt.cancelInvite()
            }
            AppButton {
                objectName: "invitePreviewJoin"
                // "Open" for a server the user is already in.
                text: dialog.prompt.busy ? I18n.t("app.invite.joining") : I18n.t(invite.buttonKey)
                enabled: !dialog.prompt.busy && invite.canPress
                onClicked: dialog.prompt.joinInvite()
            }
        }
    }
}
