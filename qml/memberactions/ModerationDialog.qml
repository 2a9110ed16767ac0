import QtQuick
import Parlino

// Kick, timeout or ban of one member. While the request runs the dialog stays (Cancel and a click
// outside are ignored); after a failure it keeps what was entered.
AppDialog {
    id: dialog
    objectName: "moderationDialog"
    property alias model: moderation
    readonly property bool isTimeout: moderation.kind === ModerationDialogModel.Timeout
    readonly property bool isBan: moderation.kind === ModerationDialogModel.Ban

    function openFor(kind: int, serverId: string, userId: string, name: string,
                     username: string, recordTimeout: bool) {
        moderation.prepare(kind, serverId, userId, name, username, recordTimeout)
        open()
    }

    busy: moderation.busy
    preferredWidth: 480

    ModerationDialogModel {
        id: moderation
        onSucceeded: dialog.close()
        onMemberGone: dialog.close()
    }

    Column {
        width: parent.width
        spacing: Theme.spacingM

        DialogHeading {
            width: parent.width
            kicker: I18n.t("moderation.dialog.kicker")
            kickerColor: dialog.isTimeout ? Theme.warning : Theme.danger
            title: dialog.isTimeout ? I18n.t("moderation.dialog.timeoutTitle")
                 : dialog.isBan ? I18n.t("moderation.dialog.banTitle")
                 : I18n.t("moderation.dialog.kickTitle")
            body: dialog.isTimeout ? I18n.t("moderation.dialog.timeoutBody")
                : dialog.isBan ? I18n.t("moderation.dialog.banBody")
                : I18n.t("moderation.dialog.kickBody")
        }

        Rectangle {
            width: parent.width
            height: 52
            radius: Theme.radiusM
            color: Theme.surfaceSunken
            border.color: Theme.border
            Column {
                anchors { left: parent.left; leftMargin: Theme.spacingM
                          verticalCenter: parent.verticalCenter }
                PlainText {
                    objectName: "moderationName"
                    text: moderation.name
                    color: Theme.text
                    font.weight: Font.Bold
                }
                PlainText {
                    text: "@" + moderation.username
                    color: Theme.textFaint
                    font.pixelSize: Theme.fontSmall
                }
            }
        }

        Flow {
            visible: dialog.isTimeout
            width: parent.width
            spacing: Theme.spacingXs
            // The delegate reads this file's ids; qmllint cannot follow ids into it.
            // qmllint disable unqualified
            Repeater {
                model: moderation.presets
                delegate: AppButton {
                    required property var modelData
                    objectName: "timeoutPreset_" + modelData.value
                    tone: moderation.preset === modelData.value ? "primary" : "secondary"
                    implicitHeight: 32
                    text: modelData.label
                    enabled: !moderation.busy
                    onClicked: moderation.preset = modelData.value
                }
            }
            // qmllint enable unqualified
        }

        AppTextField {
            objectName: "timeoutCustomEnd"
            visible: dialog.isTimeout && moderation.preset === "custom"
            width: parent.width
            label: I18n.t("moderation.dialog.timeoutCustomEnd")
            text: moderation.customEnd
            enabled: !moderation.busy
            onTextEdited: moderation.customEnd = text
        }

        AppTextField {
            objectName: "moderationReason"
            visible: dialog.isTimeout || dialog.isBan
            width: parent.width
            label: dialog.isBan ? I18n.t("moderation.dialog.banReason")
                                : I18n.t("moderation.dialog.reason")
            placeholderText: dialog.isBan ? I18n.t("moderation.dialog.banReasonPlaceholder")
                                          : I18n.t("moderation.dialog.timeoutReasonPlaceholder")
            text: moderation.reason
            enabled: !moderation.busy
            onTextEdited: moderation.reason = text
        }

        Row {
            anchors.right: parent.right
            spacing: Theme.spacingS
            AppButton {
                objectName: "moderationCancel"
                tone: "secondary"
                text: I18n.t("common.cancel")
                enabled: !moderation.busy
                onClicked: if (!moderation.busy) dialog.close()
            }
            AppButton {
                objectName: "moderationConfirm"
                tone: dialog.isTimeout ? "primary" : "danger"
                busy: moderation.busy
                text: dialog.isTimeout
                      ? (moderation.busy ? I18n.t("moderation.dialog.timeoutBusy")
                                         : I18n.t("moderation.dialog.timeoutTitle"))
                      : dialog.isBan
                      ? (moderation.busy ? I18n.t("moderation.dialog.banBusy")
                                         : I18n.t("moderation.dialog.banTitle"))
                      : (moderation.busy ? I18n.t("moderation.dialog.kickBusy")
                                         : I18n.t("moderation.dialog.kickTitle"))
                onClicked: moderation.submit()
            }
        }
    }
}
