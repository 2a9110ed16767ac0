import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Parlino

// The small card of one member beside what was clicked: banner, avatar (opens the full profile),
// name, presence and join time, roles and the private note. A press outside, Escape or a resized
// window close it, the note saved first.
Popup {
    id: popout
    objectName: "memberPopout"
    property alias model: card
    readonly property bool wanted: card.shown

    parent: T.Overlay.overlay
    modal: false
    focus: true
    padding: 0
    width: 340
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    readonly property point place: card.position(Qt.rect(card.anchorLeft, card.anchorTop,
                                                         card.anchorWidth, card.anchorHeight),
                                                 width, height > 0 ? height : 440,
                                                 parent ? parent.width : 0,
                                                 parent ? parent.height : 0)
    x: place.x
    y: place.y

    MemberPopoutModel { id: card }

    // A wheel turned anywhere but over the card moves what it points at: it closes.
    ScrollWatch {
        window: popout.parent ? popout.parent.Window.window : null
        active: popout.opened
        onScrolled: (at) => {
            if (at.x < popout.x || at.x > popout.x + popout.width || at.y < popout.y
                    || at.y > popout.y + popout.height)
                popout.close()
        }
    }

    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    // Closed here (Escape, a press outside): the store closes once the note is saved.
    onClosed: if (card.shown) card.close()

    Connections {
        target: popout.parent ? popout.parent.Window.window : null
        enabled: popout.opened
        function onWidthChanged() { popout.close() }
        function onHeightChanged() { popout.close() }
    }

    background: Rectangle {
        radius: Theme.radiusL
        color: Theme.surface
        border.color: Theme.borderStrong
    }

    Column {
        width: popout.availableWidth
        spacing: 0
        clip: true

        Rectangle {
            width: popout.width
            height: 84
            radius: Theme.radiusL
            gradient: Gradient {
                GradientStop { position: 0; color: card.bannerColor }
                GradientStop { position: 0.6; color: "#111827" }
                GradientStop { position: 1; color: "#090c14" }
            }
        }

        Item {
            width: popout.width
            height: body.y + body.implicitHeight + Theme.spacingL

            AbstractButton {
                id: avatarButton
                objectName: "popoutFullProfile"
                x: Theme.spacingL
                y: -44
                width: 80
                height: 80
                Accessible.name: I18n.t("members.popout.fullProfile")
                hoverEnabled: true
                onClicked: card.openFullProfile()
                AppToolTip { visible: avatarButton.hovered; text: I18n.t("members.popout.fullProfile") }
                contentItem: ProfileAvatar {
                    size: 80
                    source: card.avatarUrl
                    initial: card.initial
                    presence: card.presenceColor
                    ring: Theme.surface
                }
                background: null
            }

            Column {
                id: body
                x: Theme.spacingL
                y: 44
                width: popout.width - 2 * Theme.spacingL
                spacing: Theme.spacingM

                Column {
                    width: parent.width
                    spacing: 2
                    Row {
                        spacing: Theme.spacingS
                        PlainText {
                            objectName: "popoutName"
                            text: card.label
                            color: Theme.text
                            font.pixelSize: Theme.fontLarge + 2
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                        }
                        Loader {
                            active: card.isBot
                            visible: active
                            anchors.verticalCenter: parent.verticalCenter
                            sourceComponent: Pill { text: I18n.t("common.botBadge") }
                        }
                    }
                    PlainText {
                        text: "@" + card.username
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSmall + 1
                    }
                    PlainText {
                        objectName: "popoutPresence"
                        text: card.joinedText.length > 0
                              ? card.presenceLabel + " • " + card.joinedText : card.presenceLabel
                        color: Theme.textFaint
                        font.pixelSize: Theme.fontSmall
                    }
                }

                Column {
                    width: parent.width
                    spacing: Theme.spacingXs
                    PlainText {
                        text: I18n.t("members.popout.roles")
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSmall
                        font.weight: Font.Bold
                        font.capitalization: Font.AllUppercase
                    }
                    PlainText {
                        visible: card.roles.length === 0
                        objectName: "popoutRolesEmpty"
                        width: parent.width
                        text: I18n.t("members.popout.rolesEmpty")
                        color: Theme.textFaint
                        font.pixelSize: Theme.fontSmall
                        wrapMode: Text.WordWrap
                    }
                    Flow {
                        width: parent.width
                        spacing: Theme.spacingXs
                        Repeater {
                            model: card.roles
                            delegate: RoleChip {
                                required property var modelData
                                objectName: "popoutRole"
                                name: modelData.name
                                tint: modelData.color
                            }
                        }
                        LinkButton {
                            objectName: "popoutMoreRoles"
                            visible: card.hiddenRoleCount > 0
                            text: "+" + card.hiddenRoleCount
                            Accessible.name: I18n.t("members.popout.moreRoles")
                            onClicked: card.rolesExpanded = true
                        }
                    }
                }

                NoteCard {
                    width: parent.width
                    note: card.note
                    title: I18n.t("members.popout.note")
                    visibility: I18n.t("members.popout.noteVisibleOnlyToYou")
                    placeholder: I18n.t("members.popout.notePlaceholder")
                    loadingText: I18n.t("members.popout.noteLoading")
                    counterText: card.counterText
                }
            }
        }
    }
}
