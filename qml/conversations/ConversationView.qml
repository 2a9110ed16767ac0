import QtQuick
import Parlino

// The centre of the friends workspace: the selected conversation (or the draft of a new direct
// message) with its header, members and voice, its messages, who is typing and the composer.
Rectangle {
    id: view
    objectName: "conversationView"
    readonly property alias model: conversation
    // Short windows keep the summary block to one line so the messages keep their room.
    readonly property bool compact: height < 620

    radius: Theme.radiusL
    color: Theme.surface
    border.color: Theme.border

    ConversationViewModel { id: conversation }

    // Neither a conversation nor a draft.
    Column {
        objectName: "conversationChoose"
        visible: conversation.mode === ConversationViewModel.Empty
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                  margins: Theme.spacingXl }
        spacing: Theme.spacingS
        PlainText {
            text: I18n.t("social.conversationCenter.kicker")
            color: Theme.accent
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 1.2
        }
        PlainText {
            width: parent.width
            text: I18n.t("social.conversationCenter.title")
            color: Theme.text
            font.pixelSize: Theme.fontTitle
            font.weight: Font.Bold
            wrapMode: Text.WordWrap
        }
        PlainText {
            width: parent.width
            text: I18n.t("social.conversationCenter.subtitle")
            color: Theme.textMuted
            font.pixelSize: Theme.fontBody
            wrapMode: Text.WordWrap
        }
        Item { width: 1; height: Theme.spacingS }
        Rectangle {
            width: Math.min(parent.width, 480)
            implicitHeight: readyColumn.implicitHeight + 2 * Theme.spacingL
            radius: Theme.radiusM
            color: Theme.surfaceRaised
            border.color: Theme.border
            Column {
                id: readyColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.spacingL }
                spacing: Theme.spacingXs
                PlainText {
                    text: I18n.t("social.conversationCenter.emptyKicker")
                    color: Theme.success
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    font.capitalization: Font.AllUppercase
                    font.letterSpacing: 1
                }
                PlainText {
                    width: parent.width
                    text: I18n.t("social.conversationCenter.emptyTitle")
                    color: Theme.text
                    font.pixelSize: Theme.fontLarge
                    font.weight: Font.DemiBold
                    wrapMode: Text.WordWrap
                }
                PlainText {
                    width: parent.width
                    text: I18n.t("social.conversationCenter.emptyBody")
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontBody
                    wrapMode: Text.WordWrap
                }
            }
        }
    }

    Item {
        id: open
        visible: conversation.mode !== ConversationViewModel.Empty
        anchors.fill: parent

        // Header: who this is, and what can be done here.
        Item {
            id: header
            anchors { left: parent.left; right: parent.right; top: parent.top
                      leftMargin: Theme.spacingL; rightMargin: Theme.spacingL; topMargin: Theme.spacingM }
            height: Math.max(headAvatar.height, headText.implicitHeight)

            ContactAvatar {
                id: headAvatar
                anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                size: 44
                source: conversation.avatarUrl
                letters: conversation.avatarText
                fill: conversation.isGroup ? Theme.accentStrong : Theme.surfaceHover
            }
            Column {
                id: headText
                anchors { left: headAvatar.right; leftMargin: Theme.spacingM; right: actionsRow.left
                          rightMargin: Theme.spacingM; verticalCenter: parent.verticalCenter }
                spacing: 1
                PlainText {
                    text: conversation.kicker
                    color: Theme.accent
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    font.capitalization: Font.AllUppercase
                    font.letterSpacing: 1
                }
                PlainText {
                    objectName: "conversationTitle"
                    width: parent.width
                    text: conversation.title
                    color: Theme.text
                    font.pixelSize: Theme.fontLarge
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                PlainText {
                    objectName: "conversationSubtitle"
                    width: parent.width
                    text: conversation.subtitle
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSmall
                    elide: Text.ElideRight
                }
            }
            Row {
                id: actionsRow
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                spacing: Theme.spacingXs
                AppButton {
                    objectName: "callButton"
                    visible: conversation.mode === ConversationViewModel.Conversation
                    enabled: !conversation.voiceConnecting
                    implicitHeight: 32
                    text: conversation.callLabel
                    onClicked: conversation.call()
                }
                AppButton {
                    objectName: "joinCallButton"
                    visible: conversation.mode === ConversationViewModel.Conversation
                    enabled: conversation.inThisCall || !conversation.voiceConnecting
                    implicitHeight: 32
                    tone: conversation.inThisCall ? "danger" : "secondary"
                    text: conversation.joinLabel
                    onClicked: conversation.joinOrLeaveCall()
                }
                AppButton {
                    objectName: "addPeopleButton"
                    visible: conversation.canAddPeople
                    implicitHeight: 32
                    tone: "secondary"
                    text: I18n.t("social.actions.addPeople")
                    onClicked: picker.openDialog()
                }
                AppButton {
                    objectName: "renameGroupButton"
                    visible: conversation.canRename
                    implicitHeight: 32
                    tone: "secondary"
                    text: I18n.t("social.actions.renameGroup")
                    onClicked: renamer.openDialog()
                }
            }
        }

        // Chips: the kind, who is in voice, when the last message came.
        Flow {
            id: chips
            anchors { left: parent.left; right: parent.right; top: header.bottom
                      leftMargin: Theme.spacingL; rightMargin: Theme.spacingL; topMargin: Theme.spacingS }
            spacing: Theme.spacingXs
            Pill {
                objectName: "conversationTypeChip"
                visible: conversation.typeChip.length > 0
                text: conversation.typeChip
            }
            Pill {
                objectName: "conversationVoiceChip"
                visible: conversation.voiceCount > 0
                text: I18n.t("social.inbox.inVoiceCount", {count: conversation.voiceCount})
                tint: Theme.success
            }
            Pill {
                objectName: "conversationLastMessageChip"
                visible: conversation.lastMessageChip.length > 0
                text: conversation.lastMessageChip
                tint: Theme.textMuted
            }
        }

        // What this line is for, a word of caution, its members and its voice room. Short windows
        // let it scroll away with the messages instead.
        ConversationSummary {
            id: summary
            visible: !view.compact
            anchors { left: parent.left; right: parent.right; top: chips.bottom
                      leftMargin: Theme.spacingL; rightMargin: Theme.spacingL; topMargin: Theme.spacingS }
            height: visible ? implicitHeight : 0
            conversation: conversation
        }

        ConversationMessages {
            id: messages
            anchors { left: parent.left; right: parent.right; top: summary.bottom; bottom: typing.top
                      topMargin: Theme.spacingS }
            conversation: conversation
            summaryInList: view.compact
            onReportRequested: (id) => reportDialog.openFor(id)
        }

        TypingLine {
            id: typing
            anchors { left: parent.left; right: parent.right; bottom: composer.top
                      leftMargin: Theme.spacingL; rightMargin: Theme.spacingL }
            text: conversation.typingText
        }

        ConversationComposer {
            id: composer
            objectName: "conversationComposer"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                      margins: Theme.spacingM; topMargin: 0 }
            conversation: conversation
        }
    }

    GroupPickerDialog {
        id: picker
        title: conversation.addPeopleTitle
        description: conversation.addPeopleDescription
        confirmLabel: conversation.addPeopleConfirm
        contacts: conversation.addPeopleContacts
        initialName: conversation.groupName
        submitting: conversation.addingPeople
        onSubmitted: (userIds, name) => conversation.addPeople(userIds, name)
    }
    RenameGroupDialog {
        id: renamer
        initialName: conversation.groupName
        submitting: conversation.renaming
        onSubmitted: (name) => conversation.rename(name)
    }
    ReportDialog {
        id: reportDialog
        onReportSubmitted: (messageId, reason) => conversation.report(messageId, reason)
    }

    Connections {
        target: conversation
        function onAddPeopleFinished(closes: bool) { if (closes) picker.close() }
        function onRenameFinished(closes: bool) { if (closes) renamer.close() }
        function onReportFinished(messageId: string, closes: bool) {
            reportDialog.finish(messageId, closes)
        }
    }
}
