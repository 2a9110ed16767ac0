import QtQuick
import Parlino

// Confirmation for leaving a server, or deleting one the user owns (typing its exact name).
AppDialog {
    id: dialog
    objectName: "serverManageDialog"
    property WorkspaceModel workspace
    readonly property bool deleting: manage.mode === "delete"

    function openFor(serverId: string, origin: string) {
        manage.openFor(serverId, origin)
    }

    busy: manage.busy
    onClosed: manage.cancel()
    onOpened: {
        if (deleting)
            confirmField.field.forceActiveFocus()
        else
            cancelButton.forceActiveFocus()
    }

    ServerManageModel {
        id: manage
        onOpenChanged: open ? dialog.open() : dialog.close()
    }

    Column {
        width: parent.width
        spacing: Theme.spacingM
        Keys.onReturnPressed: manage.confirm()
        Keys.onEnterPressed: manage.confirm()

        DialogHeading {
            width: parent.width
            kicker: I18n.t("serverManage.kicker")
            kickerColor: Theme.danger
            title: dialog.deleting ? I18n.t("serverManage.title.delete")
                                   : I18n.t("serverManage.title.leave")
            body: dialog.deleting ? I18n.t("serverManage.body.delete")
                                  : I18n.t("serverManage.body.leave")
        }
        Rectangle {
            width: parent.width
            implicitHeight: detail.implicitHeight + 2 * Theme.spacingM
            radius: Theme.radiusM
            color: Theme.background
            border.color: Theme.border
            Column {
                id: detail
                anchors { left: parent.left; right: parent.right
                          verticalCenter: parent.verticalCenter; margins: Theme.spacingM }
                spacing: 2
                PlainText {
                    objectName: "manageServerName"
                    width: parent.width
                    text: manage.serverName
                    color: Theme.text
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                PlainText {
                    width: parent.width
                    text: dialog.deleting ? I18n.t("serverManage.detail.delete")
                                          : I18n.t("serverManage.detail.leave")
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSmall
                    wrapMode: Text.WordWrap
                }
            }
        }
        AppTextField {
            id: confirmField
            objectName: "manageConfirmField"
            visible: dialog.deleting
            width: parent.width
            label: I18n.t("serverManage.confirmLabel")
            placeholderText: manage.serverName
            text: manage.confirmText
            onTextChanged: manage.confirmText = text
            onAccepted: manage.confirm()
        }
        PlainText {
            visible: dialog.deleting
            width: parent.width
            text: I18n.t("serverManage.confirmHint", {name: manage.serverName})
            color: Theme.textFaint
            font.pixelSize: Theme.fontSmall
            wrapMode: Text.WordWrap
        }
        Row {
            anchors.right: parent.right
            spacing: Theme.spacingS
            AppButton {
                id: cancelButton
                tone: "secondary"
                text: I18n.t("common.cancel")
                enabled: !manage.busy
                onClicked: manage.cancel()
            }
            AppButton {
                objectName: "manageConfirm"
                tone: "danger"
                text: manage.busy ? I18n.t("common.processing")
                    : dialog.deleting ? I18n.t("serverManage.action.delete")
                    : I18n.t("serverManage.action.leave")
                enabled: manage.canConfirm
                onClicked: manage.confirm()
            }
        }
    }
}
