pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Parlino

// Create a server, or join one with an invite code or link.
AppDialog {
    id: modal
    objectName: "addServerModal"
    property WorkspaceModel workspace
    readonly property bool joining: form.tab === "join"

    function openDialog() {
        form.reset()
        open()
    }

    preferredWidth: 480
    onOpened: (joining ? codeField : nameField).field.forceActiveFocus()

    AddServerModel {
        id: form
        onFinished: modal.close()
    }

    Column {
        width: parent.width
        spacing: Theme.spacingL

        // Tabs
        Rectangle {
            width: parent.width
            height: 38
            radius: Theme.radiusS
            color: Theme.background
            border.color: Theme.border
            Row {
                anchors { fill: parent; margins: 3 }
                Repeater {
                    model: ["create", "join"]
                    delegate: AbstractButton {
                        id: tab
                        required property string modelData
                        objectName: "addServerTab_" + modelData
                        width: (parent.width) / 2
                        height: parent.height
                        hoverEnabled: true
                        focusPolicy: Qt.StrongFocus
                        checkable: false
                        readonly property bool current: form.tab === modelData
                        text: modelData === "create" ? I18n.t("createServer.modal.tabCreate")
                                                     : I18n.t("createServer.modal.tabJoin")
                        Accessible.role: Accessible.PageTab
                        onClicked: {
                            form.tab = modelData;
                            (modelData === "join" ? codeField : nameField).field.forceActiveFocus()
                        }
                        contentItem: PlainText {
                            text: tab.text
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: tab.current ? Theme.text : Theme.textMuted
                            font.pixelSize: Theme.fontBody
                            font.weight: Font.DemiBold
                        }
                        background: Rectangle {
                            radius: Theme.radiusS - 2
                            color: tab.current ? Theme.surfaceRaised
                                 : tab.hovered ? Theme.surface : "transparent"
                            border.width: tab.visualFocus ? 2 : (tab.current ? 1 : 0)
                            border.color: tab.visualFocus ? Theme.focusRing : Theme.borderStrong
                        }
                    }
                }
            }
        }

        DialogHeading {
            width: parent.width
            kicker: modal.joining ? I18n.t("createServer.modal.joinKicker")
                                  : I18n.t("createServer.modal.createKicker")
            title: modal.joining ? I18n.t("createServer.modal.joinTitle")
                                 : I18n.t("createServer.modal.createTitle")
            body: modal.joining ? I18n.t("createServer.modal.joinBody")
                                : I18n.t("createServer.modal.createBody")
        }

        AppTextField {
            id: nameField
            objectName: "serverNameField"
            visible: !modal.joining
            width: parent.width
            label: I18n.t("createServer.modal.nameLabel")
            placeholderText: I18n.t("createServer.modal.namePlaceholder")
            field.maximumLength: 100
            text: form.name
            onTextChanged: form.name = text
            onAccepted: form.submit()
        }
        AppTextField {
            id: codeField
            objectName: "inviteCodeField"
            visible: modal.joining
            width: parent.width
            label: I18n.t("createServer.modal.joinCodeLabel")
            placeholderText: I18n.t("createServer.modal.joinCodePlaceholder")
            text: form.inviteInput
            onTextChanged: form.inviteInput = text
            onAccepted: form.submit()
        }

        PlainText {
            objectName: "addServerError"
            visible: form.error.length > 0
            width: parent.width
            text: form.error
            color: Theme.danger
            font.pixelSize: Theme.fontBody
            wrapMode: Text.WordWrap
        }

        Row {
            anchors.right: parent.right
            spacing: Theme.spacingS
            AppButton {
                objectName: "addServerCancel"
                tone: "secondary"
                text: modal.joining ? I18n.t("common.close") : I18n.t("common.cancel")
                enabled: !form.busy
                onClicked: modal.close()
            }
            AppButton {
                objectName: "addServerSubmit"
                text: modal.joining
                      ? (form.busy ? I18n.t("createServer.modal.validating")
                                   : I18n.t("createServer.modal.joinSubmit"))
                      : (form.busy ? I18n.t("common.creating")
                                   : I18n.t("createServer.modal.createSubmit"))
                enabled: form.canSubmit
                onClicked: form.submit()
            }
        }
    }
}
