import QtQuick
import Parlino

// Asks before an external link leaves the app; open while a link is waiting.
AppDialog {
    id: dialog
    objectName: "externalLinkDialog"

    preferredWidth: 480
    busy: link.opening

    ExternalLinkModel {
        id: link
        onPendingChanged: link.pending ? dialog.open() : dialog.close()
    }

    Component.onCompleted: if (link.pending) dialog.open()
    // Escape or a click on the scrim: the link is forgotten.
    onClosed: link.cancel()

    Column {
        width: parent.width
        spacing: Theme.spacingL

        DialogHeading {
            width: parent.width
            kicker: I18n.t("externalLink.modal.kicker")
            title: I18n.t("externalLink.modal.title")
            body: I18n.t("externalLink.modal.body")
        }

        Rectangle {
            objectName: "externalLinkCard"
            width: parent.width
            implicitHeight: cardRow.implicitHeight + 2 * Theme.spacingM
            radius: Theme.radiusM
            color: Theme.surfaceRaised
            border.color: Theme.border

            Row {
                id: cardRow
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.spacingM }
                spacing: Theme.spacingM

                Rectangle {
                    width: 36; height: 36; radius: Theme.radiusS
                    color: Theme.accentSoft
                    AppIcon { anchors.centerIn: parent; name: "link"; color: Theme.accent }
                }
                Column {
                    width: parent.width - 36 - 18 - 2 * Theme.spacingM
                    spacing: 2
                    PlainText {
                        objectName: "externalLinkHeading"
                        width: parent.width
                        text: link.heading
                        color: Theme.text
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                    }
                    PlainText {
                        objectName: "externalLinkHost"
                        visible: link.host.length > 0
                        width: parent.width
                        text: link.host
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSmall
                        elide: Text.ElideRight
                    }
                    PlainText {
                        objectName: "externalLinkUrl"
                        width: parent.width
                        text: link.url
                        color: Theme.accent
                        font.family: "monospace"
                        font.pixelSize: Theme.fontSmall
                        wrapMode: Text.WrapAnywhere
                        maximumLineCount: 4
                        elide: Text.ElideRight
                    }
                }
                AppIcon { name: "launch"; color: Theme.textMuted; anchors.verticalCenter: parent.verticalCenter }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: Theme.spacingS
            AppButton {
                objectName: "externalLinkCancel"
                tone: "secondary"
                text: I18n.t("common.cancel")
                enabled: !link.opening
                onClicked: link.cancel()
            }
            AppButton {
                objectName: "externalLinkOpen"
                text: link.opening ? I18n.t("externalLink.modal.opening") : I18n.t("externalLink.modal.open")
                enabled: !link.opening
                onClicked: link.open()
            }
        }
    }
}
