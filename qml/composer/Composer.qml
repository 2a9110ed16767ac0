import QtQuick
import QtQuick.Dialogs
import Parlino

// The message input at the foot of a text channel: files waiting to go, the link preview, the
// reply and command bars, the input with its suggestions, and the send button.
Column {
    id: root
    required property string channelId
    required property string channelName
    readonly property alias model: composer

    spacing: Theme.spacingS

    function addFiles(urls) { composer.addFiles(urls) }
    function focusInput() { input.textArea.forceActiveFocus() }

    ComposerModel {
        id: composer
        channelId: root.channelId
        onTextReplaced: (text, caret) => editor.setValue(text, caret)
        onTextReset: (encoded) => editor.resetTo(encoded)
        onFocusRequested: input.textArea.forceActiveFocus()
    }

    FileDialog {
        id: picker
        fileMode: FileDialog.OpenFiles
        onAccepted: composer.addFiles(selectedFiles)
    }

    // Files waiting to go.
    Flow {
        objectName: "pendingAttachments"
        visible: composer.attachments.count > 0
        width: root.width
        spacing: Theme.spacingS
        Accessible.name: I18n.t("chat.attachments")
        // qmllint disable unqualified
        Repeater {
            model: composer.attachments
            delegate: PendingAttachmentChip {
                sending: composer.sending
                onRemoveRequested: (id) => composer.removeAttachment(id)
            }
        }
        // qmllint enable unqualified
    }

    LinkPreviewCard {
        visible: composer.previewVisible
        width: Math.min(root.width, 520)
        preview: composer.preview
        fallbackUrl: composer.previewUrl
        loading: composer.previewLoading
        dismissible: true
        onDismissed: composer.dismissPreview()
    }

    // The message this one answers.
    Rectangle {
        objectName: "replyBar"
        visible: composer.replying
        width: root.width
        height: 36
        radius: Theme.radiusS
        color: Theme.surfaceRaised
        Row {
            anchors { left: parent.left; leftMargin: Theme.spacingM; verticalCenter: parent.verticalCenter
                      right: clearReply.left; rightMargin: Theme.spacingS }
            spacing: Theme.spacingS
            AppIcon { name: "reply"; size: 14; color: Theme.accent
                      anchors.verticalCenter: parent.verticalCenter }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.t("chat.replying")
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
            }
            PlainText {
                id: replyName
                anchors.verticalCenter: parent.verticalCenter
                text: composer.replyAuthor
                color: Theme.text
                font.pixelSize: Theme.fontSmall
                font.weight: Font.Bold
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - replyName.width - 140)
                text: composer.replySnippet
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
                elide: Text.ElideRight
            }
        }
        IconButton {
            id: clearReply
            objectName: "clearReply"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            iconName: "close"
            iconSize: 12
            label: I18n.t("chat.clearReply")
            onClicked: composer.clearReply()
        }
    }

    // The command a send will run.
    Rectangle {
        objectName: "commandBar"
        visible: composer.hasCommand
        width: root.width
        implicitHeight: commandColumn.implicitHeight + 2 * Theme.spacingS
        radius: Theme.radiusS
        color: Theme.surfaceRaised
        Column {
            id: commandColumn
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                      margins: Theme.spacingM }
            PlainText {
                text: composer.commandBot + "  " + composer.commandSyntax
                color: Theme.text
                font.pixelSize: Theme.fontSmall
                font.weight: Font.DemiBold
            }
            PlainText {
                width: parent.width
                text: composer.commandDescription
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
                elide: Text.ElideRight
            }
        }
    }

    Rectangle {
        id: bar
        width: root.width
        implicitHeight: Math.max(48, input.implicitHeight + 2 * Theme.spacingS)
        radius: Theme.radiusM
        color: Theme.surfaceSunken
        border.color: input.textArea.activeFocus ? Theme.focusRing : Theme.border

        CommandSuggestionList {
            visible: composer.commandSuggestions.length > 0
            anchors { left: parent.left; right: parent.right; bottom: parent.top
                      bottomMargin: Theme.spacingXs }
            suggestions: composer.commandSuggestions
            highlight: composer.commandHighlight
            onPicked: (row) => composer.applyCommand(row)
        }

        IconButton {
            id: attach
            objectName: "attachButton"
            anchors { left: parent.left; leftMargin: Theme.spacingXs; verticalCenter: parent.verticalCenter }
            iconName: "paperclip"
            label: I18n.t("chat.attachFile")
            enabled: composer.canAttach
            onClicked: picker.open()
        }
        MentionEditor {
            id: editor
            initialContent: ""
            hasSubmit: true
            onSubmitRequested: composer.send(editor.encodedValue, editor.value)
            onValueChanged: composer.textEdited(editor.value, editor.caret)
            onCaretChanged: composer.caretMoved(editor.caret)
        }
        MentionInput {
            id: input
            objectName: "composerInput"
            anchors { left: attach.right; right: tools.left; verticalCenter: parent.verticalCenter
                      leftMargin: Theme.spacingXs; rightMargin: Theme.spacingXs }
            editor: editor
            placeholderText: I18n.t("chat.placeholder", {channel: root.channelName})
            enabled: !composer.sending
            // Command suggestions take the keys first.
            keyFilter: (key, modifiers) => composer.handleCommandKey(key)
        }
        Row {
            id: tools
            anchors { right: parent.right; rightMargin: Theme.spacingXs; verticalCenter: parent.verticalCenter }
            IconButton { iconName: "image"; label: I18n.t("chat.addGif"); enabled: !composer.sending }
            IconButton { iconName: "smile"; label: I18n.t("chat.emoji"); enabled: !composer.sending }
            IconButton {
                objectName: "sendButton"
                iconName: "send"
                label: composer.sending ? I18n.t("chat.sending") : I18n.t("chat.send")
                iconColor: enabled ? Theme.accent : Theme.textFaint
                enabled: composer.canSend
                onClicked: composer.send(editor.encodedValue, editor.value)
            }
        }
    }
}
