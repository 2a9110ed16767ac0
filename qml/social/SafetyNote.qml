import QtQuick
import Parlino

// A labelled warning of the safety block.
Row {
    id: note
    property string label
    property string body
    property color tint: Theme.warning

    spacing: Theme.spacingS

    Rectangle {
        width: 3
        height: texts.height
        radius: 1.5
        color: note.tint
    }
    Column {
        id: texts
        width: note.width - 3 - note.spacing
        spacing: 2
        PlainText {
            width: parent.width
            text: note.label
            color: Theme.text
            font.pixelSize: Theme.fontSmall
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        PlainText {
            width: parent.width
            text: note.body
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
            wrapMode: Text.WordWrap
            lineHeight: 1.25
        }
    }
}
