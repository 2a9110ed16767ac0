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
    readonly property int customTile: 64
    readonly property Item overlay: T.Overlay.overlay

    // Below its anchor when it fits there, else above, else as far inside the window as it goes;
    // taller than the window, its content scrolls.
    function place() {
        const overlay = picker.overlay
        if (!overlay || !parent)
            return
        const anchorTop = parent.mapToItem(overlay, 0, 0).y
        const below = anchorTop + parent.height + Theme.spacingXs
        const above = anchorTop - Theme.spacingXs - implicitHeight
        let top = below
        if (below + implicitHeight > overlay.height - margins)
            top = above >= margins ? above
                : Math.max(margins, overlay.height - margins - implicitHeight)
        y = top - anchorTop
    }

    width: columns * cell + 2 * padding
    padding: Theme.spacingM
    margins: Theme.spacingS
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    onAboutToShow: {
        picker.opening()
        place()
    }
    onImplicitHeightChanged: if (visible) place()
    // The window changing size moves the room there is above and below.
    Connections {
        target: picker.overlay
        enabled: picker.visible
        function onHeightChanged() {
            picker.place()
        }
    }

    background: Rectangle {
        radius: Theme.radiusM
        color: Theme.surface
        border.color: Theme.borderStrong
    }

    // The popup takes its one child's implicit size.
    Flickable {
        anchors.fill: parent
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: content
            width: picker.availableWidth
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

            PickerSectionTitle { text: I18n.t("chat.reactionPicker.unicodeTitle") }
            Grid {
                objectName: "unicodeEmojiGrid"
                columns: picker.columns
                Accessible.role: Accessible.List
                Accessible.name: I18n.t("chat.reactionPicker.unicodeAria")
                // The delegates read this file's ids; qmllint cannot follow ids into them.
                // qmllint disable unqualified
                Repeater {
                    model: picker.catalog.builtIn
                    delegate: AbstractButton {
                        id: emojiButton
                        required property string modelData
                        objectName: "pickEmoji_" + emojiButton.modelData
                        width: picker.cell
                        height: picker.cell
                        hoverEnabled: true
                        focusPolicy: Qt.StrongFocus
                        Accessible.name: I18n.t("chat.reactionPicker.pickEmoji",
                                                {emoji: emojiButton.modelData})
                        onClicked: picker.emojiPicked(emojiButton.modelData)
                        contentItem: EmojiText {
                            text: emojiButton.modelData
                            font.pixelSize: 22
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            radius: Theme.radiusS
                            color: emojiButton.down ? Theme.borderStrong
                                 : emojiButton.hovered ? Theme.surfaceHover
                                 : picker.ownKeys[emojiButton.modelData] ? Theme.accentSoft
                                 : "transparent"
                            border.width: emojiButton.visualFocus ? 2 : 0
                            border.color: Theme.focusRing
                        }
                    }
                }
                // qmllint enable unqualified
            }

            Rectangle {
                visible: picker.catalog.hasCustomSource
                width: parent.width
                height: 1
                color: Theme.border
            }
            PickerSectionTitle {
                visible: picker.catalog.hasCustomSource
                text: I18n.t("chat.reactionPicker.customTitle")
            }
            // At most two rows; more scroll.
            Item {
                visible: picker.catalog.hasCustomSource
                width: parent.width
                height: picker.catalog.loading || picker.catalog.customEmojis.length === 0
                        ? picker.customTile / 2
                        : Math.min(customGrid.implicitHeight, 2 * picker.customTile + Theme.spacingXs)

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
                    anchors.fill: parent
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
                        // qmllint disable unqualified
                        Repeater {
                            model: picker.catalog.customEmojis
                            delegate: CustomEmojiTile {
                                id: customTile
                                required property var modelData
                                emoji: customTile.modelData
                                width: (picker.availableWidth - 3 * Theme.spacingXs) / 4
                                height: picker.customTile
                                reacted: !!picker.ownKeys[customTile.modelData.id]
                                onClicked: picker.customEmojiPicked(customTile.modelData.id)
                            }
                        }
                        // qmllint enable unqualified
                    }
                }
            }
        }
    }
}
