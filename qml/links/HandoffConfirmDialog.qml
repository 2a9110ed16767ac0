import QtQuick
import Parlino

// A sign-in link from the browser while someone is signed in: switch accounts only on request.
AppDialog {
    id: dialog
    objectName: "handoffConfirmDialog"
    required property DeepLinkPromptModel prompt

    preferredWidth: 460
    busy: prompt.busy

    Connections {
        target: dialog.prompt
        function onChanged() { dialog.prompt.handoffPending ? dialog.open() : dialog.close() }
    }
    Component.onCompleted: if (prompt.handoffPending) open()
    onClosed: prompt.cancelHandoff()

    Column {
        width: parent.width
        spacing: Theme.spacingL

        DialogHeading {
            width: parent.width
            kicker: I18n.t("app.handoff.confirmKicker")
            kickerColor: Theme.warning
            title: I18n.t("app.handoff.confirmTitle")
            body: I18n.t("app.handoff.confirmBody")
        }

        Rectangle {
            width: parent.width
            implicitHeight: accountColumn.implicitHeight + 2 * Theme.spacingM
            radius: Theme.radiusM
            color: Theme.surfaceRaised
            border.color: Theme.border
            Column {
                id: accountColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.spacingM }
                spacing: 2
                PlainText {
                    width: parent.width
                    text: I18n.t("app.handoff.currentAccount")
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSmall
                }
                PlainText {
                    objectName: "handoffAccount"
                    width: parent.width
                    text: dialog.prompt.currentAccount
                    color: Theme.text
                    font.pixelSize: Theme.fontLarge
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: Theme.spacingS
            AppButton {
                objectName: "handoffCancel"
                tone: "secondary"
                text: I18n.t("common.cancel")
                enabled: !dialog.prompt.busy
                onClicked: dialog.prompt.cancelHandoff()
            }
            AppButton {
                objectName: "handoffConfirm"
                tone: "danger"
                text: dialog.prompt.busy ? I18n.t("app.handoff.confirming") : I18n.t("app.handoff.confirm")
                enabled: !dialog.prompt.busy
                onClicked: dialog.prompt.confirmHandoff()
            }
        }
    }
}
