import QtQuick
import Parlino

// What the conversation is for, the safe-chat note, its members (or the draft contact's shared
// servers) and who is in its voice room.
Rectangle {
    id: summary
    required property ConversationViewModel conversation

    objectName: "conversationSummary"
    implicitHeight: summaryColumn.implicitHeight + 2 * Theme.spacingM
    radius: Theme.radiusM
    color: Theme.surfaceRaised
    border.color: Theme.border

    Column {
        id: summaryColumn
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.spacingM }
        spacing: Theme.spacingS
        PlainText {
            width: parent.width
            text: summary.conversation.summaryText
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
            wrapMode: Text.WordWrap
        }
        Row {
            width: parent.width
            spacing: Theme.spacingS
            PlainText {
                id: safeLabel
                text: I18n.t("social.conversationCenter.safeChatLabel")
                color: Theme.warning
                font.pixelSize: 11
                font.weight: Font.Bold
                font.capitalization: Font.AllUppercase
                font.letterSpacing: 1
            }
            PlainText {
                width: parent.width - safeLabel.width - parent.spacing
                text: I18n.t("social.conversationCenter.safeChatBody")
                color: Theme.textFaint
                font.pixelSize: 11
                wrapMode: Text.WordWrap
            }
        }
        Flow {
            objectName: "conversationMembers"
            width: parent.width
            spacing: Theme.spacingXs
            Repeater {
                model: summary.conversation.memberPills
                delegate: Pill {
                    required property string modelData
                    text: modelData
                    tint: Theme.text
                }
            }
            PlainText {
                objectName: "conversationDraftServers"
                visible: summary.conversation.draftServers.length > 0
                text: summary.conversation.draftServers
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
            }
        }
        Flow {
            objectName: "conversationVoice"
            visible: summary.conversation.mode === ConversationViewModel.Conversation
            width: parent.width
            spacing: Theme.spacingXs
            Repeater {
                model: summary.conversation.voicePills
                delegate: Pill {
                    required property string modelData
                    text: modelData
                    tint: Theme.success
                }
            }
            PlainText {
                visible: summary.conversation.voiceCount === 0
                text: I18n.t("social.conversationCenter.noActiveVoice")
                color: Theme.textFaint
                font.pixelSize: 11
            }
        }
    }
}
