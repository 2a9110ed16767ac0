import QtQuick
import QtQuick.Controls.Basic
import Parlino

// A text area whose edits, caret moves and keys go through a MentionEditor, with the editor's
// suggestions above it (or below, for the edit mode). The editor decides what the keys do; the
// area takes the text the editor replaces (after a suggestion, a reset or a set value).
Item {
    id: root
    property MentionEditor editor
    property bool suggestionsBelow: false
    // Asked first for every key (key, modifiers); true keeps the key from the editor.
    property var keyFilter: null
    property alias textArea: area
    property alias placeholderText: area.placeholderText

    implicitWidth: 320
    implicitHeight: area.implicitHeight

    function takeFromEditor() {
        if (!root.editor)
            return
        area.replacing = true
        if (area.text !== root.editor.value)
            area.text = root.editor.value
        area.cursorPosition = root.editor.caret < 0 ? area.length : root.editor.caret
        area.replacing = false
    }

    Component.onCompleted: takeFromEditor()
    onEditorChanged: takeFromEditor()

    Connections {
        target: root.editor
        function onTextReplaced() { root.takeFromEditor() }
    }

    TextArea {
        id: area
        objectName: "mentionTextArea"
        // Set while the editor's own text is put in, so it is not reported back as an edit.
        property bool replacing: false

        anchors.fill: parent
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        color: Theme.text
        placeholderTextColor: Theme.textFaint
        selectionColor: Theme.accentStrong
        selectedTextColor: Theme.accentText
        font.pixelSize: Theme.fontBody
        font.family: Theme.fontFamily
        background: null

        onTextChanged: {
            if (!replacing && root.editor)
                root.editor.change(text, cursorPosition)
        }
        onCursorPositionChanged: {
            if (!replacing && root.editor)
                root.editor.select(cursorPosition)
        }
        Keys.onPressed: (event) => {
            if (root.keyFilter && root.keyFilter(event.key, event.modifiers)) {
                event.accepted = true
                return
            }
            if (root.editor)
                event.accepted = root.editor.handleKey(event.key, event.modifiers)
        }
    }

    // In a popup, so that a clipping parent (the timeline's list, in the edit mode) does not cut
    // it off; it never takes the keyboard from the area.
    Popup {
        id: suggestionPopup
        x: 0
        y: root.suggestionsBelow ? root.height + Theme.spacingXs
                                 : -height - Theme.spacingXs
        width: root.width
        padding: 0
        modal: false
        focus: false
        closePolicy: Popup.NoAutoClose
        visible: root.editor !== null && root.editor.suggestionsOpen && area.activeFocus
        background: null
        contentItem: MentionSuggestionList {
            editor: root.editor
            onApplied: area.forceActiveFocus()
        }
    }
}
