import QtQuick
import Parlino

// A column's stand-in while it has nothing to show: a kicker, a title and a line of text.
Rectangle {
    id: panel
    property string kicker
    property string title
    property string body
    property string iconName: ""

    radius: Theme.radiusL
    color: Theme.surface
    border.color: Theme.border

    Column {
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                  margins: Theme.spacingXl }
        spacing: Theme.spacingS

        Rectangle {
            visible: panel.iconName.length > 0 && panel.height >= 220
            width: 40; height: 40; radius: 20
            color: Theme.surfaceRaised
            border.color: Theme.border
            AppIcon { anchors.centerIn: parent; name: panel.iconName; color: Theme.accent; size: 18 }
        }
        PlainText {
            visible: panel.kicker.length > 0
            text: panel.kicker
            color: Theme.accent
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 1.2
        }
        PlainText {
            width: parent.width
            text: panel.title
            color: Theme.text
            font.pixelSize: Theme.fontLarge
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        PlainText {
            width: parent.width
            text: panel.body
            color: Theme.textMuted
            font.pixelSize: Theme.fontBody
            wrapMode: Text.WordWrap
            lineHeight: 1.3
        }
    }
}
