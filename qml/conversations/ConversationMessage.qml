import QtQuick
import Parlino

// One message of a conversation: avatar, author, time, the reply it answers, its text (mention
// tokens shown as typed) or the server invite it carries, its link preview and its reactions.
Item {
    id: message
    required property int index
    required property string id
    required property string authorDisplayName
    required property var authorAvatarUrl
    required property string content
    required property string createdAt
    required property var editedAt
    required property bool isDeleted
    required property var replyTo
    required property var reactions
    required property var linkPreview
    required property bool isOwn

    required property ConversationViewModel conversation
    signal reportRequested()

    readonly property string inviteCode: message.conversation.inviteCodeOf(message.content)
    readonly property bool hovering: hover.hovered || reportButton.hovered

    objectName: "conversationMessage_" + id
    width: ListView.view ? ListView.view.width : implicitWidth
    implicitHeight: column.implicitHeight + 2 * Theme.spacingS

    HoverHandler { id: hover }

    Rectangle {
        anchors { fill: parent; leftMargin: Theme.spacingS; rightMargin: Theme.spacingS }
        radius: Theme.radiusM
        color: message.isOwn ? Theme.accentSoft : message.hovering ? Theme.surfaceRaised : "transparent"
    }
    // Own messages carry a mark on their edge.
    Rectangle {
        objectName: "ownMark"
        visible: message.isOwn
        anchors { left: parent.left; leftMargin: Theme.spacingS; top: parent.top; bottom: parent.bottom
                  topMargin: Theme.spacingS; bottomMargin: Theme.spacingS }
        width: 3
        radius: 1.5
        color: Theme.accent
    }

    ContactAvatar {
        id: avatar
        x: Theme.spacingL
        y: Theme.spacingS
        size: 36
        source: message.authorAvatarUrl ? message.authorAvatarUrl : ""
        letters: message.conversation.letterOf(message.authorDisplayName)
    }

    Column {
        id: column
        anchors { left: avatar.right; leftMargin: Theme.spacingM; right: parent.right
                  rightMargin: Theme.spacingL + 36 }
        y: Theme.spacingS
        spacing: 3

        Row {
            spacing: Theme.spacingS
            PlainText {
                id: author
                objectName: "messageAuthor"
                text: message.authorDisplayName
                color: message.isOwn ? Theme.accent : Theme.text
                font.pixelSize: Theme.fontBody
                font.weight: Font.Bold
            }
            PlainText {
                anchors.baseline: author.baseline
                text: message.conversation.timeOf(message.createdAt)
                color: Theme.textFaint
                font.pixelSize: 11
            }
            PlainText {
                objectName: "messageEdited"
                visible: !!message.editedAt
                anchors.baseline: author.baseline
                text: I18n.t("chat.edited")
                color: Theme.textFaint
                font.pixelSize: 11
            }
        }

        // The message it answers.
        Row {
            id: quote
            visible: !!message.replyTo
            width: column.width
            spacing: Theme.spacingXs
            AppIcon { name: "reply"; size: 12; color: Theme.textFaint
                      anchors.verticalCenter: parent.verticalCenter }
            PlainText {
                id: quoteAuthor
                anchors.verticalCenter: parent.verticalCenter
                text: message.replyTo ? message.replyTo.authorDisplayName : ""
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
                font.weight: Font.DemiBold
            }
            PlainText {
                objectName: "replyQuote"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, quote.width - quoteAuthor.width - 24)
                text: message.conversation.quoteOf(message.replyTo)
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
                elide: Text.ElideRight
            }
        }

        PlainText {
            visible: message.isDeleted
            text: I18n.t("chat.deletedMessage")
            color: Theme.textFaint
            font.pixelSize: Theme.fontBody
            font.italic: true
        }

        // The components below read this file's ids; qmllint cannot follow ids into them.
        // qmllint disable unqualified
        Loader {
            id: invite
            objectName: "inviteSlot"
            active: !message.isDeleted && message.inviteCode.length > 0
            visible: active
            width: Math.min(column.width, 360)
            sourceComponent: InviteCard {
                width: invite.width
                code: message.inviteCode
            }
        }
        Loader {
            id: body
            active: !message.isDeleted && message.inviteCode.length === 0
                    && message.content.trim().length > 0
            visible: active
            width: column.width
            sourceComponent: MentionText {
                objectName: "messageText"
                width: body.width
                content: message.content
                decodeMentions: false
            }
        }
        // qmllint enable unqualified

        LinkPreviewCard {
            visible: !message.isDeleted && message.inviteCode.length === 0 && !!message.linkPreview
            width: Math.min(column.width, 440)
            preview: message.linkPreview
        }

        // Anyone in the conversation may react; nobody manages others' reactions here.
        ReactionBar {
            id: reactionBar
            objectName: "reactionBar"
            visible: !message.isDeleted && reactionBar.model.shown
            width: column.width
            scope: "conversation"
            scopeId: message.conversation.conversationId
            messageId: message.id
            reactions: message.reactions
            canAddReactions: !message.isDeleted
            emojiSource: "global"
        }
    }

    IconButton {
        id: reportButton
        objectName: "reportAction"
        visible: !message.isOwn && !message.isDeleted && (message.hovering || activeFocus)
        anchors { right: parent.right; rightMargin: Theme.spacingL; top: parent.top; topMargin: Theme.spacingXs }
        iconName: "flag"
        label: I18n.t("chat.action.report")
        onClicked: message.reportRequested()
    }
}
