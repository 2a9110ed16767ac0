import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The message input of a conversation: the link preview of the first link, the text (Enter
// sends, Shift+Enter breaks the line) and the send button. Attachments, GIFs and emoji are not
// offered in conversations.
Column {
    id: root
    required property ConversationViewModel conversation
    spacing: Theme.spacingS

    function focusInput() { area.forceActiveFocus() }

    Connections {
        target: root.conversation
        function onTextReset(text: string) {
            area.replacing = true
            area.text = text
            area.cursorPosition = area.length
            area.replacing = false
        }
        function onSendingChanged() {
            if (!root.conversation.sending)
                area.forceActiveFocus()
        }
    }

    LinkPreviewCard {
        visible: root.conversation.previewVisible
        width: Math.min(root.width, 520)
        preview: root.conversation.preview
        fallbackUrl: root.conversation.previewUrl
        loading: root.conversation.previewLoading
        dismissible: true
        onDismissed: root.conversation.dismissPreview()
    }

    Rectangle {
        width: root.width
        implicitHeight: Math.max(48, Math.min(area.implicitHeight, 180) + 2 * Theme.spacingS)
        radius: Theme.radiusM
        color: Theme.surfaceSunken
        border.color: area.activeFocus ? Theme.focusRing : Theme.border

        IconButton {
            id: attach
            objectName: "conversationAttach"
            anchors { left: parent.left; leftMargin: Theme.spacingXs; verticalCenter: parent.verticalCenter }
            iconName: "plus"
            label: I18n.t("social.friendsCenter.attachOptionsAria")
            enabled: false
        }
        Flickable {
            id: scroller
            anchors { left: attach.right; right: tools.left; top: parent.top; bottom: parent.bottom
                      leftMargin: Theme.spacingXs; rightMargin: Theme.spacingXs
                      topMargin: Theme.spacingXs; bottomMargin: Theme.spacingXs }
            contentWidth: width
            contentHeight: area.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            TextArea.flickable: TextArea {
                id: area
                objectName: "conversationInput"
                // Set while the model's text is put in, so it is not reported back as an edit.
                property bool replacing: false
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                color: Theme.text
                placeholderText: root.conversation.placeholder
                placeholderTextColor: Theme.textFaint
                selectionColor: Theme.accentStrong
                selectedTextColor: Theme.accentText
                font.pixelSize: Theme.fontBody
                font.family: Theme.fontFamily
                enabled: !root.conversation.sending
                background: null
                Accessible.name: root.conversation.placeholder
                onTextChanged: if (!replacing) root.conversation.textEdited(text)
                Keys.onPressed: (event) => {
                    if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            && !(event.modifiers & Qt.ShiftModifier)) {
                        event.accepted = true
                        root.conversation.send()
                    }
                }
            }
        }
        Row {
            id: tools
            anchors { right: parent.right; rightMargin: Theme.spacingXs; verticalCenter: parent.verticalCenter }
            IconButton { iconName: "image"; label: I18n.t("chat.addGif"); enabled: false }
            IconButton { iconName: "smile"; label: I18n.t("chat.emoji"); enabled: false }
            IconButton {
                objectName: "conversationSend"
                iconName: "send"
                label: root.conversation.sending ? I18n.t("chat.sending") : I18n.t("chat.send")
                iconColor: enabled ? Theme.accent : Theme.textFaint
                enabled: root.conversation.canSend
                onClicked: root.conversation.send()
            }
        }
    }
}
