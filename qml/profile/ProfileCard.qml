import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The full profile of a user: header with badges, the message button, and three tabs (user info
// with roles and the note, servers, friends). Closing saves the note first.
AppDialog {
    id: dialog
    objectName: "profileCard"
    property alias model: profile
    readonly property bool wanted: profile.shown

    preferredWidth: 520
    padding: 0

    ProfileCardModel { id: profile }

    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    onClosed: if (profile.shown) profile.close()

    Column {
        width: parent.width
        spacing: 0

        Rectangle {
            width: parent.width
            height: 96
            radius: Theme.radiusL
            gradient: Gradient {
                GradientStop { position: 0; color: profile.headerColor }
                GradientStop { position: 0.6; color: "#1b1d3b" }
                GradientStop { position: 1; color: "#12141d" }
            }
            IconButton {
                objectName: "profileClose"
                anchors { right: parent.right; top: parent.top; margins: Theme.spacingS }
                iconName: "close"
                label: I18n.t("profile.modal.closeAria")
                onClicked: dialog.close()
            }
        }

        Item {
            width: parent.width
            height: content.y + content.implicitHeight + Theme.spacingXl

            ProfileAvatar {
                x: Theme.spacingXl
                y: -48
                size: 96
                source: profile.avatarUrl
                initial: profile.initial
                presence: profile.presenceColor
                ring: Theme.surface
            }
            AppButton {
                objectName: "profileMessage"
                visible: profile.canMessage
                anchors { right: parent.right; rightMargin: Theme.spacingXl; top: parent.top
                          topMargin: Theme.spacingM }
                text: profile.messageOpening ? I18n.t("profile.modal.messageOpening")
                                             : I18n.t("profile.modal.message")
                busy: profile.messageOpening
                onClicked: profile.sendMessage()
            }

            Column {
                id: content
                x: Theme.spacingXl
                y: 60
                width: parent.width - 2 * Theme.spacingXl
                spacing: Theme.spacingM

                Column {
                    width: parent.width
                    spacing: 2
                    Row {
                        spacing: Theme.spacingS
                        PlainText {
                            objectName: "profileTitle"
                            text: profile.title
                            color: Theme.text
                            font.pixelSize: Theme.fontTitle
                            font.weight: Font.Bold
                        }
                        Loader {
                            active: profile.isBot
                            visible: active
                            anchors.verticalCenter: parent.verticalCenter
                            sourceComponent: Pill { text: I18n.t("common.botBadge") }
                        }
                    }
                    PlainText {
                        visible: profile.username.length > 0
                        text: "@" + profile.username
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontBody
                    }
                    PlainText {
                        objectName: "profileNickname"
                        visible: profile.nicknameText.length > 0
                        text: profile.nicknameText
                        color: Theme.textFaint
                        font.pixelSize: Theme.fontSmall + 1
                    }
                }

                Flow {
                    width: parent.width
                    spacing: Theme.spacingXs
                    PlainText {
                        visible: profile.loading
                        text: I18n.t("profile.modal.loadingBadges")
                        color: Theme.textFaint
                        font.pixelSize: Theme.fontSmall
                    }
                    Repeater {
                        model: profile.badges
                        delegate: Pill {
                            required property string modelData
                            objectName: "profileBadge"
                            text: modelData
                        }
                    }
                }

                TabBar {
                    id: tabs
                    width: parent.width
                    currentIndex: profile.tab
                    onCurrentIndexChanged: profile.tab = currentIndex
                    background: Rectangle { color: "transparent" }
                    Repeater {
                        model: [I18n.t("profile.tab.info"), profile.serversTab, profile.friendsTab]
                        delegate: TabButton {
                            id: tabButton
                            required property string modelData
                            required property int index
                            objectName: "profileTab" + index
                            text: modelData
                            contentItem: PlainText {
                                text: tabButton.text
                                color: tabButton.checked ? Theme.text : Theme.textMuted
                                font.pixelSize: Theme.fontBody
                                font.weight: Font.DemiBold
                                horizontalAlignment: Text.AlignHCenter
                            }
                            background: Rectangle {
                                color: "transparent"
                                Rectangle {
                                    anchors { left: parent.left; right: parent.right
                                              bottom: parent.bottom }
                                    height: 2
                                    color: tabButton.checked ? Theme.accent : Theme.border
                                }
                            }
                        }
                    }
                }

                // User info.
                Column {
                    visible: profile.tab === ProfileCardModel.InfoTab
                    width: parent.width
                    spacing: Theme.spacingM
                    Column {
                        visible: profile.roles.length > 0
                        width: parent.width
                        spacing: Theme.spacingXs
                        PlainText {
                            text: I18n.t("profile.section.serverRoles")
                            color: Theme.textMuted
                            font.pixelSize: Theme.fontSmall
                            font.weight: Font.Bold
                            font.capitalization: Font.AllUppercase
                        }
                        Flow {
                            width: parent.width
                            spacing: Theme.spacingXs
                            Repeater {
                                model: profile.roles
                                delegate: RoleChip {
                                    required property var modelData
                                    objectName: "profileRole"
                                    name: modelData.name
                                    tint: modelData.color
                                }
                            }
                        }
                    }
                    NoteCard {
                        width: parent.width
                        note: profile.note
                        title: I18n.t("profile.section.note")
                        visibility: I18n.t("profile.section.noteVisibleOnlyToYou")
                        placeholder: I18n.t("profile.section.notePlaceholder")
                        loadingText: I18n.t("profile.section.noteLoading")
                        counterText: profile.counterText
                    }
                }

                // Servers.
                Column {
                    visible: profile.tab === ProfileCardModel.ServersTab
                    width: parent.width
                    spacing: Theme.spacingS
                    PlainText {
                        visible: profile.servers.length === 0
                        objectName: "profileServersEmpty"
                        width: parent.width
                        text: profile.serversEmpty
                        color: Theme.textFaint
                        wrapMode: Text.WordWrap
                    }
                    Repeater {
                        model: profile.servers
                        delegate: Row {
                            id: serverRow
                            required property var modelData
                            objectName: "profileServer"
                            spacing: Theme.spacingS
                            ProfileAvatar {
                                size: 36
                                source: serverRow.modelData.iconUrl
                                initial: serverRow.modelData.initial
                                presence: "transparent"
                                ring: Theme.surface
                            }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                PlainText {
                                    text: serverRow.modelData.name
                                    color: Theme.text
                                    font.weight: Font.DemiBold
                                }
                                PlainText {
                                    text: serverRow.modelData.members
                                    color: Theme.textFaint
                                    font.pixelSize: Theme.fontSmall
                                }
                            }
                        }
                    }
                }

                // Friends.
                Column {
                    visible: profile.tab === ProfileCardModel.FriendsTab
                    width: parent.width
                    spacing: Theme.spacingS
                    PlainText {
                        visible: profile.friends.length === 0
                        objectName: "profileFriendsEmpty"
                        width: parent.width
                        text: profile.friendsEmpty
                        color: Theme.textFaint
                        wrapMode: Text.WordWrap
                    }
                    Repeater {
                        model: profile.friends
                        delegate: Row {
                            id: friendRow
                            required property var modelData
                            objectName: "profileFriend"
                            spacing: Theme.spacingS
                            ProfileAvatar {
                                size: 36
                                source: friendRow.modelData.avatarUrl
                                initial: friendRow.modelData.initial
                                presence: "transparent"
                                ring: Theme.surface
                            }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                PlainText {
                                    text: friendRow.modelData.name
                                    color: Theme.text
                                    font.weight: Font.DemiBold
                                }
                                PlainText {
                                    text: "@" + friendRow.modelData.username
                                    color: Theme.textFaint
                                    font.pixelSize: Theme.fontSmall
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
