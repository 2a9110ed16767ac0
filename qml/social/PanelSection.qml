import QtQuick
import Parlino

// One block of the friends panel: a kicker, a title, then what the block holds.
Rectangle {
    id: section
    property string kicker
    property string title
    default property alias content: body.data
    // The width of what the block holds, for the rows a Repeater puts there.
    readonly property alias contentWidth: body.width

    implicitHeight: column.implicitHeight + 2 * Theme.spacingM
    radius: Theme.radiusM
    color: Theme.surfaceRaised
    border.color: Theme.border

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top
                  margins: Theme.spacingM }
        spacing: Theme.spacingS

        PlainText {
            width: parent.width
            visible: section.kicker.length > 0
            text: section.kicker
            color: Theme.accent
            font.pixelSize: Theme.fontSmall - 1
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 1.1
            elide: Text.ElideRight
        }
        PlainText {
            objectName: "sectionTitle"
            width: parent.width
            visible: section.title.length > 0
            text: section.title
            color: Theme.text
            font.pixelSize: Theme.fontLarge - 1
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        Column {
            id: body
            width: parent.width
            spacing: Theme.spacingS
        }
    }
}
