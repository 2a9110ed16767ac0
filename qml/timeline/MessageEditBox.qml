import QtQuick
import Parlino

// The edit mode of one's own message: Enter saves, Escape puts the stored text back.
Column {
    id: box
    required property string content
    signal saveRequested(string encoded)
    signal cancelRequested()

    spacing: Theme.spacingXs

    Rectangle {
        width: box.width
        implicitHeight: input.implicitHeight + 2 * Theme.spacingS
        radius: Theme.radiusM
        color: Theme.surfaceSunken
        border.color: input.textArea.activeFocus ? Theme.focusRing : Theme.border
        MentionEditor {
            id: editor
            initialContent: box.content
            hasSubmit: true
            hasCancel: true
            onSubmitRequested: box.saveRequested(editor.encodedValue)
            onCancelRequested: {
                editor.reset()
                box.cancelRequested()
            }
        }
        MentionInput {
            id: input
            objectName: "editInput"
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                      margins: Theme.spacingS }
            editor: editor
            suggestionsBelow: true
            Component.onCompleted: input.textArea.forceActiveFocus()
        }
    }
    PlainText {
        text: I18n.t("chat.editHint")
        color: Theme.textFaint
        font.pixelSize: Theme.fontSmall - 1
    }
}
