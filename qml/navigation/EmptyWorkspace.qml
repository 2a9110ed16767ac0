import QtQuick
import Parlino

// The centre of the server workspace for someone without servers.
Item {
    id: empty
    objectName: "emptyWorkspace"
    signal addServerRequested()

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.spacingXl, 440)
        spacing: Theme.spacingM

        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.t("empty.kicker")
            color: Theme.accent
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 1.2
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64; height: 64; radius: 22
            color: Theme.surfaceRaised
            border.color: Theme.borderStrong
            AppIcon { anchors.centerIn: parent; name: "plus"; color: Theme.accent; size: 28 }
        }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: I18n.t("empty.title")
            color: Theme.text
            font.pixelSize: Theme.fontTitle + 2
            font.weight: Font.Bold
            wrapMode: Text.WordWrap
        }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: I18n.t("empty.body")
            color: Theme.textMuted
            font.pixelSize: Theme.fontBody
            wrapMode: Text.WordWrap
            lineHeight: 1.3
        }
        Item { width: 1; height: Theme.spacingS }
        AppButton {
            objectName: "emptyAddServer"
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.t("empty.addServer")
            onClicked: empty.addServerRequested()
        }
    }
}
