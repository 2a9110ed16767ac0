import QtQuick
import Parlino

// The card both side panels of a text channel share: a kicker, a title, a line under it and a
// close button over the body. Presses and wheel turns inside it stay in it, so the timeline
// under the card neither scrolls nor takes the click.
Rectangle {
    id: panel
    property string kicker
    property string title
    property string subtitle
    property string closeLabel
    property string closeName
    // The most the host gives it; the card is never taller.
    property real maxHeight: 600
    // What the body would like to be high.
    property real bodyHeight: 0
    default property alias body: bodyArea.data
    signal closeRequested()

    implicitHeight: header.height + divider.height + bodyHeight
    height: Math.min(maxHeight, implicitHeight)
    radius: Theme.radiusM
    color: Theme.surfaceRaised
    border.color: Theme.borderStrong
    clip: true

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
    }

    Item {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: titles.implicitHeight + 2 * Theme.spacingM

        Column {
            id: titles
            anchors { left: parent.left; right: closeButton.left; top: parent.top
                      leftMargin: Theme.spacingL; rightMargin: Theme.spacingS
                      topMargin: Theme.spacingM }
            spacing: 2
            PlainText {
                text: panel.kicker
                color: Theme.accent
                font.pixelSize: Theme.fontSmall - 1
                font.weight: Font.Bold
                font.capitalization: Font.AllUppercase
                font.letterSpacing: 1.2
            }
            PlainText {
                width: parent.width
                text: panel.title
                color: Theme.text
                font.pixelSize: Theme.fontLarge
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            PlainText {
                objectName: panel.closeName + "Subtitle"
                width: parent.width
                text: panel.subtitle
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
                elide: Text.ElideRight
            }
        }
        IconButton {
            id: closeButton
            objectName: panel.closeName
            anchors { right: parent.right; top: parent.top; margins: Theme.spacingS }
            iconName: "close"
            label: panel.closeLabel
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: panel.closeRequested()
        }
    }
    Rectangle {
        id: divider
        anchors { left: parent.left; right: parent.right; top: header.bottom }
        height: 1
        color: Theme.border
    }
    Item {
        id: bodyArea
        anchors { left: parent.left; right: parent.right; top: divider.bottom
                  bottom: parent.bottom }
    }
}
