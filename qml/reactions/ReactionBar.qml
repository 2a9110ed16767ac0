import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The reactions under one message, in a server channel or a conversation: a pill per emoji, the
// add button, the picker and the details of one reaction. With nothing to show it takes no room,
// but its host can still open the picker (openPicker, closePicker).
Item {
    id: bar
    objectName: "reactionBar"
    property alias scope: barModel.scope
    property alias scopeId: barModel.scopeId
    property alias messageId: barModel.messageId
    property alias reactions: barModel.reactions
    property alias canAddReactions: barModel.canAddReactions
    property alias canManageReactions: barModel.canManageReactions
    property alias emojiSource: barModel.emojiSource
    property alias emojiServerId: barModel.emojiServerId
    property alias addWhenEmpty: barModel.addWhenEmpty
    readonly property alias model: barModel
    readonly property bool pickerOpen: bar.picker !== null && bar.picker.visible
    // Made when they open and dropped when they close: a timeline holds many bars.
    property EmojiPicker picker: null
    property ReactionDetailsDialog detailsDialog: null

    function openPicker() {
        if (!bar.picker)
            bar.picker = pickerComponent.createObject(bar)
        bar.picker.open()
    }
    function closePicker() {
        if (bar.picker)
            bar.picker.close()
    }
    // Who reacted with one emoji (its key: the emoji, or a custom emoji's id).
    function openDetails(key: string) {
        barModel.openDetails(key)
        if (!bar.detailsDialog)
            bar.detailsDialog = detailsComponent.createObject(bar)
        bar.detailsDialog.open()
    }

    // The host's row takes its full height when it is made: the pills are laid out now.
    function settleHeight() {
        flow.ensurePolished()
    }

    implicitWidth: flow.implicitWidth
    implicitHeight: barModel.shown ? flow.implicitHeight : 0

    ReactionBarModel {
        id: barModel
        onDetailsClosed: if (bar.detailsDialog) bar.detailsDialog.close()
        onTargetChanged: bar.closePicker()
    }

    Flow {
        id: flow
        visible: barModel.shown
        width: bar.width
        spacing: Theme.spacingXs

        // The delegates read this file's ids; qmllint cannot follow ids into them.
        // qmllint disable unqualified
        Repeater {
            model: barModel.pills
            delegate: ReactionPill {
                id: pill
                required property var modelData
                entry: pill.modelData
                canAdd: barModel.canAddReactions
                onToggled: barModel.togglePill(pill.modelData.key)
                onDetailsRequested: bar.openDetails(pill.modelData.key)
            }
        }
        // qmllint enable unqualified

        AbstractButton {
            id: addButton
            objectName: "reactionAdd"
            visible: barModel.addShown
            enabled: barModel.canAddReactions
            implicitWidth: 36
            implicitHeight: 28
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.name: "Tepki ekle"
            onClicked: bar.pickerOpen ? bar.closePicker() : bar.openPicker()

            AppToolTip {
                visible: addButton.hovered && !bar.pickerOpen
                delay: 500
                text: "Tepki ekle"
            }
            contentItem: Item {
                AppIcon {
                    anchors.centerIn: parent
                    name: "smile"
                    size: 16
                    color: addButton.hovered || bar.pickerOpen ? Theme.text : Theme.textMuted
                }
            }
            background: Rectangle {
                radius: height / 2
                color: addButton.hovered || bar.pickerOpen ? Theme.surfaceHover : "transparent"
                border.color: addButton.visualFocus ? Theme.focusRing : Theme.border
                border.width: addButton.visualFocus ? 2 : 1
            }
        }
    }

    // The components below read this file's ids; qmllint cannot follow ids into them.
    // qmllint disable unqualified

    // Anchored at the add button, so pressing it toggles the picker instead of closing and
    // reopening it.
    Component {
        id: pickerComponent
        EmojiPicker {
            id: picker
            parent: addButton
            catalog: barModel.picker
            ownKeys: barModel.ownKeys
            onOpening: barModel.pickerOpened()
            onEmojiPicked: (emoji) => {
                barModel.pickEmoji(emoji)
                picker.close()
            }
            onCustomEmojiPicked: (emojiId) => {
                barModel.pickCustomEmoji(emojiId)
                picker.close()
            }
            onClosed: {
                bar.picker = null
                picker.destroy()
            }
        }
    }

    Component {
        id: detailsComponent
        ReactionDetailsDialog {
            id: dialog
            details: barModel.details
            onClosed: {
                barModel.closeDetails()
                bar.detailsDialog = null
                dialog.destroy()
            }
            onRemoveOwnRequested: barModel.removeOwnReaction()
            onRemoveUserRequested: (userId) => barModel.removeUserReaction(userId)
            onClearAllRequested: barModel.clearAllReactions()
        }
    }
    // qmllint enable unqualified
}
