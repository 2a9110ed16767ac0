import QtQuick
import QtQuick.Controls.Basic
import Parlino

// Shown while the client prepares its first view.
Rectangle {
    id: card
    objectName: "loadingCard"
    property string kicker: I18n.t("app.page.loading.kicker")
    property string title: I18n.t("app.page.loading.title")
    property string body: I18n.t("app.page.loading.body")
    property string status: I18n.t("app.page.loading.status")

    width: Math.min(440, parent ? parent.width - 48 : 440)
    implicitHeight: column.implicitHeight + 2 * Theme.spacingXl
    radius: Theme.radiusL
    color: Theme.surface
    border.color: Theme.border

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.spacingXl }
        spacing: Theme.spacingM
        BrandMark { size: 40 }
        PlainText {
            text: card.kicker
            color: Theme.accent
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Bold
            font.letterSpacing: 1.2
        }
        PlainText {
            width: parent.width
            text: card.title
            color: Theme.text
            font.pixelSize: Theme.fontTitle + 2
            font.weight: Font.Bold
            wrapMode: Text.WordWrap
        }
        PlainText {
            width: parent.width
            text: card.body
            color: Theme.textMuted
            font.pixelSize: Theme.fontBody
            wrapMode: Text.WordWrap
            lineHeight: 1.3
        }
        Row {
            spacing: Theme.spacingS
            BusyIndicator {
                palette.dark: Theme.accent
                width: 20; height: 20
                running: card.visible
                anchors.verticalCenter: parent.verticalCenter
            }
            PlainText {
                text: card.status
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
