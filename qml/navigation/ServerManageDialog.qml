import QtQuick
import QtQuick.Controls
import Parlino

// Confirmation for leaving a server, or deleting one the user owns (typing its exact name).
Popup {
    id: dialog
    objectName: "serverManageDialog"
    property WorkspaceModel workspace
    readonly property bool deleting: manage.mode === "delete"

    function openFor(serverId, origin) {
        manage.openFor(serverId, origin)
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 2 * Theme.spacingXl)
    padding: Theme.spacingXl
    closePolicy: manage.busy ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    onClosed: manage.cancel()
    onOpened: (deleting ? confirmField.field : cancelButton).forceActiveFocus()

    Overlay.modal: Rectangle { color: "#b3070a0f" }

    ServerManageModel {
        id: manage
        onOpenChanged: open ? dialog.open() : dialog.close()
    }

    background: Rectangle {
        radius: Theme.radiusL
        color: Theme.surface
        border.color: Theme.border
    }

    contentItem: Column {
        spacing: Theme.spacingM
        Keys.onReturnPressed: manage.confirm()
        Keys.onEnterPressed: manage.confirm()

        PlainText {
            text: I18n.t("serverManage.kicker")
            color: Theme.danger
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 1.2
        }
        PlainText {
            width: parent.width
            text: dialog.deleting ? I18n.t("serverManage.title.delete")
                                  : I18n.t("serverManage.title.leave")
            color: Theme.text
            font.pixelSize: Theme.fontTitle
            font.weight: Font.Bold
            wrapMode: Text.WordWrap
        }
        PlainText {
            width: parent.width
            text: dialog.deleting ? I18n.t("serverManage.body.delete")
                                  : I18n.t("serverManage.body.leave")
            color: Theme.textMuted
            font.pixelSize: Theme.fontBody
            wrapMode: Text.WordWrap
            lineHeight: 1.25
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
