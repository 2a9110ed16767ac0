import QtQuick
import QtQuick.Controls.Basic
import Parlino

// One custom emoji in the picker: its picture, its name and, for another server's, that
// server's name.
AbstractButton {
    id: tile
    // id, name, imageUrl, isExternal, sourceServerName, tooltip.
    required property var emoji
    property bool reacted: false

    objectName: "pickCustomEmoji_" + emoji.id
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: I18n.t("chat.reactionPicker.pickEmoji", {emoji: emoji.name})

    AppToolTip {
        visible: tile.hovered
        delay: 500
        text: tile.emoji.tooltip
    }
    contentItem: Column {
        spacing: 2
        topPadding: Theme.spacingXs
        CustomEmojiImage {
            anchors.horizontalCenter: parent.horizontalCenter
            source: tile.emoji.imageUrl
            size: 26
        }
        PlainText {
            width: parent.width
            text: tile.emoji.name
            color: Theme.text
            font.pixelSize: Theme.fontSmall - 1
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
        PlainText {
            visible: tile.emoji.isExternal
            width: parent.width
            text: tile.emoji.sourceServerName
            color: Theme.textFaint
            font.pixelSize: 10
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
    }
    background: Rectangle {
        radius: Theme.radiusS
        color: tile.down ? Theme.borderStrong
             : tile.hovered ? Theme.surfaceHover
             : tile.reacted ? Theme.accentSoft : "transparent"
        border.width: tile.visualFocus ? 2 : 0
        border.color: Theme.focusRing
    }
}
