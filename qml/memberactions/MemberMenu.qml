import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Parlino

// The member actions menu at the pointer: roles and invites in side cards, messaging, blocking,
// local audio and the moderation entries the checks allow. Moderation beyond mute and clearing a
// timeout goes through its dialog.
Popup {
    id: menu
    objectName: "memberMenu"
    required property MemberMenuModel member
    // The side card shown: "", "roles" or "invite".
    property string side: ""
    property bool sideLeft: false
    property real menuX: 0
    readonly property int cardWidth: 196

    signal timeoutRequested()
    signal banRequested()
    signal kickRequested()

    parent: T.Overlay.overlay
    padding: 0
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    x: side.length > 0 && sideLeft ? menuX - sideCard.width - Theme.spacingXs : menuX
    background: null

    // At the pointer, inside the window. The member list keeps room for the whole menu; a
    // message's author uses the measured size.
    function showAt(px: real, py: real) {
        side = ""
        const w = parent ? parent.width : 0
        const h = parent ? parent.height : 0
        const fromList = member.place === MemberMenuModel.MemberListPlace
        const width = fromList ? 196 : card.width
        const height = fromList ? 520 : card.implicitHeight
        menuX = Math.max(12, Math.min(px, w - width - 12))
        y = Math.max(12, Math.min(py, h - height - 12))
        sideLeft = px + 196 + 260 > w - 12
        open()
    }
    function toggleSide(name: string) { side = side === name ? "" : name }

    onClosed: { side = ""; member.clear() }

    Connections {
        target: menu.member
        function onDone() { menu.close() }
        function onMemberLeft() { menu.close() }
    }
    Connections {
        target: menu.parent ? menu.parent.Window.window : null
        enabled: menu.opened
        function onWidthChanged() { menu.close() }
        function onHeightChanged() { menu.close() }
    }
    // Any scroll closes the menu.
    ScrollWatch {
        window: menu.parent ? menu.parent.Window.window : null
        active: menu.opened
        onScrolled: menu.close()
    }
    // The window losing focus closes the menu too.
    Connections {
        target: menu.parent ? menu.parent.Window : null
        enabled: menu.opened
        function onActiveChanged() {
            if (menu.parent && !menu.parent.Window.active)
                menu.close()
        }
    }

    Row {
        layoutDirection: menu.sideLeft ? Qt.RightToLeft : Qt.LeftToRight
        spacing: Theme.spacingXs

        Rectangle {
            id: card
            width: menu.cardWidth
            implicitHeight: entries.implicitHeight + 2 * Theme.spacingXs
            height: implicitHeight
            radius: Theme.radiusM
            color: Theme.surfaceRaised
            border.color: Theme.borderStrong

            Column {
                id: entries
                x: Theme.spacingXs
                y: Theme.spacingXs
                width: card.width - 2 * Theme.spacingXs
                spacing: 2

                MenuEntry {
                    objectName: "menuManageRoles"
                    width: entries.width
                    shown: menu.member.canManageRoles
                    text: I18n.t("moderation.menu.manageRoles")
                    highlighted: menu.side === "roles"
                    onClicked: menu.toggleSide("roles")
                }
                MenuEntry {
                    objectName: "menuInvite"
                    width: entries.width
                    shown: menu.member.canInvite
                    text: I18n.t("moderation.menu.inviteToServer")
                    highlighted: menu.side === "invite"
                    onClicked: menu.toggleSide("invite")
                }
                MenuEntry {
                    objectName: "menuMessage"
                    width: entries.width
                    shown: menu.member.canMessage
                    enabled: !menu.member.messageBusy
                    text: menu.member.messageBusy ? I18n.t("moderation.menu.messageOpening")
                                                  : I18n.t("moderation.menu.message")
                    onClicked: menu.member.sendMessage()
                }
                MenuEntry {
                    objectName: "menuBlock"
                    width: entries.width
                    shown: menu.member.canBlock
                    enabled: !menu.member.blockBusy
                    danger: !menu.member.blocked
                    text: menu.member.blocked
                          ? (menu.member.blockBusy ? I18n.t("moderation.menu.unblocking")
                                                   : I18n.t("moderation.menu.unblock"))
                          : (menu.member.blockBusy ? I18n.t("moderation.menu.blocking")
                                                   : I18n.t("moderation.menu.block"))
                    onClicked: menu.member.toggleBlock()
                }
                Rectangle {
                    objectName: "menuSeparator1"
                    visible: menu.member.firstSeparator
                    width: entries.width
                    height: visible ? 1 : 0
                    color: Theme.border
                }
                Column {
                    objectName: "menuLocalAudio"
                    visible: menu.member.canUseLocalAudio
                    width: entries.width
                    spacing: 0
                    Item {
                        width: parent.width
                        height: 28
                        PlainText {
                            anchors { left: parent.left; leftMargin: Theme.spacingS
                                      verticalCenter: parent.verticalCenter }
                            text: I18n.t("moderation.audio.volume")
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSmall
                        }
                        PlainText {
                            anchors { right: parent.right; rightMargin: Theme.spacingS
                                      verticalCenter: parent.verticalCenter }
                            text: menu.member.volume + "%"
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSmall
                        }
                    }
                    Slider {
                        objectName: "menuVolume"
                        width: parent.width
                        from: 0
                        to: 200
                        stepSize: 1
                        value: menu.member.volume
                        Accessible.name: I18n.t("moderation.audio.volumeAria")
                        onMoved: menu.member.setVolume(Math.round(value))
                    }
                    MenuEntry {
                        objectName: "menuLocalMute"
                        width: parent.width
                        text: I18n.t("moderation.audio.localMute")
                        mark: menu.member.locallyMuted ? "check" : ""
                        onClicked: menu.member.toggleLocalMute()
                    }
                }
                Rectangle {
                    objectName: "menuSeparator2"
                    visible: menu.member.secondSeparator
                    width: entries.width
                    height: visible ? 1 : 0
                    color: Theme.border
                }
                MenuEntry {
                    objectName: "menuTimeout"
                    width: entries.width
                    shown: menu.member.canTimeout
                    enabled: !menu.member.timeoutBusy
                    text: menu.member.timedOut ? I18n.t("moderation.menu.timeoutClear")
                                               : I18n.t("moderation.menu.timeoutApply")
                    mark: menu.member.timeoutBusy ? "busy" : menu.member.timedOut ? "check" : ""
                    onClicked: {
                        if (menu.member.timedOut) {
                            menu.member.clearTimeout()
                        } else {
                            menu.timeoutRequested()
                            menu.close()
                        }
                    }
                }
                MenuEntry {
                    objectName: "menuServerMute"
                    width: entries.width
                    shown: menu.member.canMute
                    enabled: !menu.member.muteBusy
                    text: I18n.t("moderation.menu.serverMute")
                    mark: menu.member.muteBusy ? "busy" : menu.member.serverMuted ? "check" : ""
                    onClicked: menu.member.toggleServerMute()
                }
                MenuEntry {
                    objectName: "menuBan"
                    width: entries.width
                    shown: menu.member.canBan
                    danger: true
                    text: I18n.t("moderation.menu.ban")
                    onClicked: { menu.banRequested(); menu.close() }
                }
                MenuEntry {
                    objectName: "menuKick"
                    width: entries.width
                    shown: menu.member.canKick
                    danger: true
                    text: I18n.t("moderation.menu.kick")
                    onClicked: { menu.kickRequested(); menu.close() }
                }
            }
        }

        MemberSubmenu {
            id: sideCard
            objectName: menu.side === "roles" ? "rolesSubmenu" : "inviteSubmenu"
            visible: menu.side.length > 0
            heading: menu.member.name
            help: menu.side === "roles" ? I18n.t("moderation.menu.rolesHelp")
                                        : I18n.t("moderation.menu.inviteHelp")
            busy: menu.side === "roles" ? menu.member.rolesBusy : menu.member.inviteBusy
            rows: {
                const out = []
                if (menu.side === "roles") {
                    for (const role of menu.member.roleRows)
                        out.push({ id: role.id, label: role.name, color: role.color,
                                   checkable: true, checked: role.held, busy: role.saving,
                                   detail: role.held ? I18n.t("moderation.menu.roleEnabled") : "" })
                } else if (menu.side === "invite") {
                    for (const server of menu.member.inviteServers)
                        out.push({ id: server.id, label: server.name, color: "",
                                   checkable: false, checked: false, busy: server.sending,
                                   detail: server.members })
                }
                return out
            }
            onPicked: (id) => menu.side === "roles" ? menu.member.toggleRole(id)
                                                    : menu.member.invite(id)
        }
    }
}
