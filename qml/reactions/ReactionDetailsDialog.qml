import QtQuick
import QtQuick.Controls.Basic
import Parlino

// Who reacted with one emoji; the user takes back their own reaction here, and a moderator
// removes single reactions or clears them all.
AppDialog {
    id: dialog
    objectName: "reactionDetailsDialog"
    required property ReactionDetailsModel details
    signal removeOwnRequested()
    signal removeUserRequested(string userId)
    signal clearAllRequested()

    preferredWidth: 440
    busy: details.busy

    Column {
        width: parent.width
        spacing: Theme.spacingM

        Item {
            width: parent.width
            height: Math.max(heading.implicitHeight, closeButton.height)
            Column {
                id: heading
                anchors { left: parent.left; right: closeButton.left; rightMargin: Theme.spacingS }
                spacing: 2
                // A Unicode reaction's title is its emoji, drawn in colour.
                EmojiText {
                    objectName: "reactionDetailsTitle"
                    visible: dialog.details.emoji.length > 0
                    width: parent.width
                    text: visible ? dialog.details.title : ""
                    color: Theme.text
                    font.pixelSize: Theme.fontTitle
                    elide: Text.ElideRight
                }
                PlainText {
                    objectName: "reactionDetailsTitle"
                    visible: dialog.details.emoji.length === 0
                    width: parent.width
                    text: visible ? dialog.details.title : ""
                    color: Theme.text
                    font.pixelSize: Theme.fontTitle
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                PlainText {
                    objectName: "reactionDetailsSubtitle"
                    text: dialog.details.subtitle
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSmall
                }
            }
            IconButton {
                id: closeButton
                objectName: "reactionDetailsClose"
                anchors { right: parent.right; top: parent.top }
                iconName: "close"
                label: I18n.t("common.close")
                onClicked: dialog.close()
            }
        }

        // The emoji, its name and how many reacted.
        Rectangle {
            width: parent.width
            height: 64
            radius: Theme.radiusM
            color: Theme.surfaceSunken
            border.color: Theme.border
            Row {
                anchors { left: parent.left; leftMargin: Theme.spacingM; verticalCenter: parent.verticalCenter }
                spacing: Theme.spacingM
                Item {
                    width: 40
                    height: 40
                    anchors.verticalCenter: parent.verticalCenter
                    EmojiText {
                        visible: dialog.details.emoji.length > 0
                        anchors.centerIn: parent
                        text: dialog.details.emoji
                        font.pixelSize: 30
                    }
                    CustomEmojiImage {
                        visible: dialog.details.emoji.length === 0
                        anchors.centerIn: parent
                        source: dialog.details.imageUrl
                        size: 36
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    PlainText {
                        objectName: "reactionDetailsName"
                        width: Math.min(implicitWidth, dialog.availableWidth - 100)
                        text: dialog.details.name
                        font.family: dialog.details.emoji.length > 0 ? "Noto Color Emoji"
                                                                    : Theme.fontFamily
                        color: Theme.text
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    PlainText {
                        objectName: "reactionDetailsCount"
                        text: dialog.details.countText
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSmall
                    }
                }
            }
        }

        Flow {
            visible: dialog.details.canRemoveOwn || dialog.details.canManage
            width: parent.width
            spacing: Theme.spacingS
            AppButton {
                objectName: "reactionRemoveOwn"
                visible: dialog.details.canRemoveOwn
                implicitHeight: 32
                tone: "secondary"
                text: I18n.t("chat.reaction.removeOwn")
                enabled: !dialog.details.busy
                onClicked: dialog.removeOwnRequested()
            }
            AppButton {
                objectName: "reactionClearAll"
                visible: dialog.details.canManage
                implicitHeight: 32
                tone: "danger"
                text: I18n.t("chat.reaction.clearAll")
                enabled: !dialog.details.busy
                onClicked: dialog.clearAllRequested()
            }
        }

        PlainText {
            text: I18n.t("chat.reaction.usersTitle")
            color: Theme.textFaint
            font.pixelSize: Theme.fontSmall - 1
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 0.8
        }
        PlainText {
            objectName: "reactionUsersLoading"
            visible: dialog.details.loading && dialog.details.users.length === 0
            text: I18n.t("chat.reaction.usersLoading")
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
        }
        PlainText {
            objectName: "reactionUsersError"
            visible: dialog.details.error.length > 0
            width: parent.width
            text: dialog.details.error
            color: Theme.danger
            font.pixelSize: Theme.fontSmall
            wrapMode: Text.WordWrap
        }
        PlainText {
            objectName: "reactionUsersEmpty"
            visible: !dialog.details.loading && dialog.details.error.length === 0
                     && dialog.details.users.length === 0
            width: parent.width
            text: I18n.t("chat.reaction.usersEmpty")
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
            wrapMode: Text.WordWrap
        }

        ListView {
            id: users
            objectName: "reactionUsers"
            visible: count > 0
            width: parent.width
            height: Math.min(contentHeight, 5 * 52)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: dialog.details.users
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            // The delegate reads this file's ids; qmllint cannot follow ids into it.
            // qmllint disable unqualified
            delegate: Item {
                id: row
                // userId, displayName, username, avatarUrl, initial, isCurrentUser.
                required property var modelData
                objectName: "reactionUser_" + row.modelData.userId
                width: users.width
                height: 52
                Rectangle {
                    id: avatar
                    anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                    width: 36
                    height: 36
                    radius: width / 2
                    color: Theme.surfaceHover
                    clip: true
                    Image {
                        id: avatarImage
                        anchors.fill: parent
                        visible: status === Image.Ready
                        source: row.modelData.avatarUrl
                        sourceSize.width: 72
                        sourceSize.height: 72
                        asynchronous: true
                        fillMode: Image.PreserveAspectCrop
                    }
                    PlainText {
                        visible: !avatarImage.visible
                        anchors.centerIn: parent
                        text: row.modelData.initial
                        color: Theme.text
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.Bold
                    }
                }
                Column {
                    anchors { left: avatar.right; leftMargin: Theme.spacingM
                              right: actions.left; rightMargin: Theme.spacingS
                              verticalCenter: parent.verticalCenter }
                    PlainText {
                        width: parent.width
                        text: row.modelData.displayName
                        color: Theme.text
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    PlainText {
                        width: parent.width
                        text: row.modelData.username
                        color: Theme.textFaint
                        font.pixelSize: Theme.fontSmall
                        elide: Text.ElideRight
                    }
                }
                Row {
                    id: actions
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    AppButton {
                        objectName: "reactionRemoveOwnRow"
                        visible: row.modelData.isCurrentUser
                        implicitHeight: 30
                        tone: "secondary"
                        text: I18n.t("chat.reaction.remove")
                        enabled: !dialog.details.busy
                        onClicked: dialog.removeUserRequested(row.modelData.userId)
                    }
                    IconButton {
                        id: removeUser
                        objectName: "reactionRemoveUser"
                        visible: !row.modelData.isCurrentUser && dialog.details.canManage
                        enabled: !dialog.details.busy
                        iconName: "trash"
                        label: I18n.t("chat.reaction.removeUser")
                        iconColor: removeUser.hovered ? Theme.danger : Theme.textMuted
                        onClicked: dialog.removeUserRequested(row.modelData.userId)
                    }
                }
            }
            // qmllint enable unqualified
        }
    }
}
