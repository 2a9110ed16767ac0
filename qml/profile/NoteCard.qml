import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The private note: a title, "Visible only to you", the text area and the counter. The area is
// read-only until the note has loaded; it saves when it loses focus.
Column {
    id: card
    required property NoteEditor note
    property string title
    property string visibility
    property string placeholder
    property string loadingText
    property string counterText

    spacing: Theme.spacingXs

    Row {
        spacing: Theme.spacingS
        PlainText {
            text: card.title
            color: Theme.text
            font.pixelSize: Theme.fontSmall + 1
            font.weight: Font.Bold
        }
        PlainText {
            anchors.baseline: parent.children[0].baseline
            text: card.visibility
            color: Theme.textFaint
            font.pixelSize: Theme.fontSmall
        }
    }
    Rectangle {
        width: card.width
        height: 72
        radius: Theme.radiusM
        color: Theme.surfaceSunken
        border.color: area.activeFocus ? Theme.focusRing : Theme.border
        ScrollView {
            anchors.fill: parent
            TextArea {
                id: area
                objectName: "noteArea"
                text: card.note.text
                readOnly: card.note.loading
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                color: Theme.text
                font.pixelSize: Theme.fontSmall + 1
                placeholderText: card.note.loading ? card.loadingText : card.placeholder
                placeholderTextColor: Theme.textFaint
                background: null
                Accessible.name: card.title
                // The note keeps at most its limit; a longer paste comes back cut.
                onTextChanged: if (text !== card.note.text) card.note.text = text
                onActiveFocusChanged: if (!activeFocus) card.note.save()
            }
        }
    }
    PlainText {
        objectName: "noteCounter"
        anchors.right: parent.right
        text: card.counterText
        color: Theme.textFaint
        font.pixelSize: Theme.fontSmall
    }
}
