import QtQuick
import QtQuick.Controls.Basic
import Parlino

// One reaction under a message: its emoji and count, marked when it is the user's own, and a
// small button beside it that shows who reacted.
Rectangle {
    id: pill
    // key, kind, emoji, imageUrl, count, mine, pending, label, accessibleName, detailsName.
    required property var entry
    required property bool canAdd
    signal toggled()
    signal detailsRequested()

    objectName: "reactionPill_" + entry.key
    implicitWidth: row.implicitWidth + 2
    implicitHeight: 28
    radius: height / 2
    color: entry.mine ? Theme.accentSoft
         : toggle.hovered || who.hovered ? Theme.surfaceHover : Theme.surfaceRaised
    border.color: entry.mine ? Theme.accent : Theme.border

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: 1

        AbstractButton {
            id: toggle
            objectName: "reactionToggle"
            enabled: pill.canAdd && !pill.entry.pending
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            implicitHeight: pill.height - 2
            leftPadding: Theme.spacingS
            rightPadding: Theme.spacingXs
            Accessible.name: pill.entry.accessibleName
            onClicked: pill.toggled()

            AppToolTip {
                visible: toggle.hovered
                delay: 500
                text: pill.entry.label
            }
            contentItem: Row {
                spacing: Theme.spacingXs
                opacity: toggle.enabled ? 1 : 0.6
                EmojiText {
                    visible: pill.entry.kind !== "custom"
                    anchors.verticalCenter: parent.verticalCenter
                    text: pill.entry.emoji
                    font.pixelSize: 16
                }
                CustomEmojiImage {
                    visible: pill.entry.kind === "custom"
                    anchors.verticalCenter: parent.verticalCenter
                    source: pill.entry.kind === "custom" ? pill.entry.imageUrl : ""
                    size: 18
                }
                PlainText {
                    objectName: "reactionCount"
                    anchors.verticalCenter: parent.verticalCenter
                    text: String(pill.entry.count)
                    color: pill.entry.mine ? Theme.accent : Theme.textMuted
                    font.pixelSize: Theme.fontSmall
                    font.weight: Font.DemiBold
                }
            }
            background: Rectangle {
                radius: height / 2
                color: "transparent"
                border.width: toggle.visualFocus ? 2 : 0
                border.color: Theme.focusRing
            }
        }

        AbstractButton {
            id: who
            objectName: "reactionDetailsButton"
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            implicitWidth: 22
            implicitHeight: pill.height - 2
            Accessible.name: pill.entry.detailsName
            onClicked: pill.detailsRequested()

            AppToolTip {
                visible: who.hovered
                delay: 500
                text: "Kimler tepki verdi"
            }
            contentItem: Item {
                AppIcon {
                    anchors.centerIn: parent
                    name: "users"
                    size: 12
                    color: who.hovered ? Theme.text : Theme.textFaint
                }
            }
            background: Rectangle {
                radius: height / 2
                color: "transparent"
                border.width: who.visualFocus ? 2 : 0
                border.color: Theme.focusRing
            }
        }
    }
}
