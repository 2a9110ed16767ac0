import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Parlino

// The reaction picker: the built-in emoji and, with a source, the custom ones. It closes on a
// press outside it, on Escape and after a pick.
Popup {
    id: picker
    objectName: "emojiPicker"
    required property EmojiPickerModel catalog
    // Keys (emoji or custom ids) the user already reacted with: picking one takes it back.
    property var ownKeys: ({})
    signal emojiPicked(string emoji)
    signal customEmojiPicked(string emojiId)
    // Before it shows: the time to load what it lists.
    signal opening()

    readonly property int cell: 38
    readonly property int columns: 8

    width: columns * cell + 2 * padding
    padding: Theme.spacingM
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    // Above its anchor when there is no room below.
    onAboutToShow: {
        picker.opening()
        const overlay = T.Overlay.overlay
        if (!overlay || !parent)
            return
        const below = parent.mapToItem(overlay, 0, parent.height).y
        y = below + implicitHeight + Theme.spacingS < overlay.height
            ? parent.height + Theme.spacingXs : -implicitHeight - Theme.spacingXs
    }

    background: Rectangle {
        radius: Theme.radiusM
        color: Theme.surface
        border.color: Theme.borderStrong
    }

    contentItem: Column {
        spacing: Theme.spacingS

        Item {
            width: parent.width
            height: Math.max(heading.implicitHeight, closeButton.height)
            Column {
                id: heading
                anchors { left: parent.left; right: closeButton.left; rightMargin: Theme.spacingS }
                spacing: 2
                PlainText {
                    objectName: "emojiPickerTitle"
                    width: parent.width
                    text: I18n.t("chat.reactionPicker.title")
                    color: Theme.text
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                PlainText {
                    width: parent.width
                    text: I18n.t("chat.reactionPicker.subtitle")
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSmall
                    wrapMode: Text.WordWrap
                }
            }
            IconButton {
                id: closeButton
                objectName: "emojiPickerClose"
                anchors { right: parent.right; top: parent.top }
                iconName: "close"
                label: I18n.t("common.close")
                onClicked: picker.close()
            }
        }

        PlainText {
            text: I18n.t("chat.reactionPicker.unicodeTitle")
            color: Theme.textFaint
            font.pixelSize: Theme.fontSmall - 1
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 0.8
        }
        Grid {
            objectName: "unicodeEmojiGrid"
            columns: picker.columns
            Accessible.role: Accessible.List
            Accessible.name: I18n.t("chat.reactionPicker.unicodeAria")
            Repeater {
                model: picker.catalog.builtIn
                delegate: AbstractButton {
                    id: emojiButton
                    required property string modelData
                    objectName: "pickEmoji_" + modelData
                    width: picker.cell
                    height: picker.cell
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: I18n.t("chat.reactionPicker.pickEmoji", {emoji: modelData})
                    onClicked: picker.emojiPicked(modelData)
                    contentItem: PlainText {
                        text: emojiButton.modelData
                        font.pixelSize: 22
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: Theme.radiusS
                        color: emojiButton.down ? Theme.borderStrong
                             : emojiButton.hovered ? Theme.surfaceHover
                             : picker.ownKeys[emojiButton.modelData] ? Theme.accentSoft : "transparent"
                        border.width: emojiButton.visualFocus ? 2 : 0
                        border.color: Theme.focusRing
                    }
                }
            }
        }

        Column {
            visible: picker.catalog.hasCustomSource
            width: parent.width
            spacing: Theme.spacingS
            Rectangle { width: parent.width; height: 1; color: Theme.border }
            PlainText {
                text: I18n.t("chat.reactionPicker.customTitle")
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall - 1
                font.weight: Font.Bold
                font.capitalization: Font.AllUppercase
                font.letterSpacing: 0.8
            }
            PlainText {
                objectName: "customEmojiLoading"
                visible: picker.catalog.loading
                text: I18n.t("chat.reactionPicker.loading")
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
            }
            PlainText {
                objectName: "customEmojiEmpty"
                visible: !picker.catalog.loading && picker.catalog.customEmojis.length === 0
                width: parent.width
                text: I18n.t("chat.reactionPicker.empty")
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
                wrapMode: Text.WordWrap
            }
            Flickable {
                visible: !picker.catalog.loading && picker.catalog.customEmojis.length > 0
                width: parent.width
                height: Math.min(customGrid.implicitHeight, 2 * 64 + Theme.spacingXs)
                contentHeight: customGrid.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                Grid {
                    id: customGrid
                    objectName: "customEmojiGrid"
                    columns: 4
                    spacing: Theme.spacingXs
                    Accessible.role: Accessible.List
                    Accessible.name: I18n.t("chat.reactionPicker.customAria")
                    Repeater {
                        model: picker.catalog.customEmojis
                        delegate: AbstractButton {
                            id: customButton
                            // id, name, imageUrl, isExternal, sourceServerName, tooltip.
                            required property var modelData
                            objectName: "pickCustomEmoji_" + modelData.id
                            width: (picker.availableWidth - 3 * Theme.spacingXs) / 4
                            height: 64
                            hoverEnabled: true
                            focusPolicy: Qt.StrongFocus
                            Accessible.name: I18n.t("chat.reactionPicker.pickEmoji",
                                                    {emoji: modelData.name})
                            onClicked: picker.customEmojiPicked(modelData.id)
                            AppToolTip {
                                visible: customButton.hovered
                                delay: 500
                                text: customButton.modelData.tooltip
                            }
                            contentItem: Column {
                                spacing: 2
                                CustomEmojiImage {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    source: customButton.modelData.imageUrl
                                    size: 26
                                }
                                PlainText {
                                    width: parent.width
                                    text: customButton.modelData.name
                                    color: Theme.text
                                    font.pixelSize: Theme.fontSmall - 1
                                    horizontalAlignment: Text.AlignHCenter
                                    elide: Text.ElideRight
                                }
                                PlainText {
                                    visible: customButton.modelData.isExternal
                                    width: parent.width
                                    text: customButton.modelData.sourceServerName
                                    color: Theme.textFaint
                                    font.pixelSize: 10
                                    horizontalAlignment: Text.AlignHCenter
                                    elide: Text.ElideRight
                                }
                            }
                            background: Rectangle {
                                radius: Theme.radiusS
                                color: customButton.down ? Theme.borderStrong
                                     : customButton.hovered ? Theme.surfaceHover
                                     : picker.ownKeys[customButton.modelData.id] ? Theme.accentSoft
                                     : "transparent"
                                border.width: customButton.visualFocus ? 2 : 0
                                border.color: Theme.focusRing
                            }
                        }
                    }
                }
            }
        }
    }
}
