import QtQuick
import QtQuick.Controls.Basic
import Parlino

// One found or pinned message: its author, its time and its text. Activating it asks for the
// jump to the message.
AbstractButton {
    id: entry
    required property string messageId
    required property string author
    required property string time
    required property string excerpt
    signal activated(string messageId)

    implicitHeight: column.implicitHeight + 2 * Theme.spacingS
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: entry.author + ". " + entry.excerpt
    onClicked: entry.activated(entry.messageId)
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: Theme.radiusS
        color: entry.down ? Theme.surfaceSunken
             : entry.hovered || entry.visualFocus ? Theme.surfaceHover : "transparent"
        border.width: entry.visualFocus ? 2 : 0
        border.color: Theme.focusRing
    }
    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top
                  leftMargin: Theme.spacingS; rightMargin: Theme.spacingS
                  topMargin: Theme.spacingS }
        spacing: 2
        Item {
            width: parent.width
            height: Math.max(name.implicitHeight, stamp.implicitHeight)
            PlainText {
                id: name
                anchors { left: parent.left; right: stamp.left; rightMargin: Theme.spacingS }
                text: entry.author
                color: Theme.text
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            PlainText {
                id: stamp
                objectName: "entryTime"
                anchors { right: parent.right; baseline: name.baseline }
                text: entry.time
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
            }
        }
        PlainText {
            objectName: "entryText"
            width: parent.width
            text: entry.excerpt
            color: Theme.textMuted
            font.pixelSize: Theme.fontBody - 1
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            lineHeight: 1.15
        }
    }
}
