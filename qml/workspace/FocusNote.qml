import QtQuick
import Parlino

// The "Focus" panel of the stage: a title over the server's focus text.
Rectangle {
    id: note
    property string title
    property string body
    property bool large: false

    implicitHeight: column.implicitHeight + 2 * Theme.spacingL
    radius: Theme.radiusM
    color: Theme.background
    border.color: Theme.border

    Rectangle {
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; margins: Theme.spacingM }
        width: 3
        radius: 2
        color: Theme.accent
    }
    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top
                  leftMargin: Theme.spacingXl; rightMargin: Theme.spacingL; topMargin: Theme.spacingL }
        spacing: Theme.spacingXs
        PlainText {
            text: I18n.t("app.page.channelContent.focusKicker")
            color: Theme.accent
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 1.2
        }
        PlainText {
            width: parent.width
            text: note.title
            color: Theme.text
            font.pixelSize: note.large ? Theme.fontTitle : Theme.fontBody
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        PlainText {
            objectName: "focusText"
            width: parent.width
            text: note.body
            color: Theme.textMuted
            font.pixelSize: Theme.fontBody
            wrapMode: Text.WordWrap
            lineHeight: 1.3
        }
    }
}
