import QtQuick
import Parlino

// The centre of the server workspace: the text channel's timeline, the voice channel, the waiting
// card, or the empty workspace when there is no server.
Rectangle {
    id: stage
    objectName: "channelStage"
    required property WorkspaceModel model
    signal addServerRequested()

    readonly property channelSummary channel: model.stageChannel
    readonly property serverSummary server: model.activeServer
    readonly property bool showsChannel: model.stage === WorkspaceModel.TextStage || model.stage === WorkspaceModel.VoiceStage

    radius: Theme.radiusL
    color: Theme.surface
    border.color: Theme.border
    clip: true

    Loader {
        anchors.fill: parent
        sourceComponent: stage.model.stage === WorkspaceModel.EmptyStage ? emptyView
                       : stage.model.stage === WorkspaceModel.TextStage ? textView
                       : stage.showsChannel ? channelView : waitingView
    }

    // The views below are made by the Loaders above and read this file's ids. Qt 6.4's Loader
    // refuses components bound to their file, so qmllint cannot prove these reads.
    // qmllint disable unqualified
    Component {
        id: emptyView
        EmptyWorkspace { onAddServerRequested: stage.addServerRequested() }
    }

    Component {
        id: textView
        TextChannelView {
            channel: stage.channel
            focusText: stage.model.focusText
            memberCount: stage.server.memberCount
            serverId: stage.server.id
        }
    }

    Component {
        id: waitingView
        Item {
            objectName: "waitingCard"
            Column {
                anchors.centerIn: parent
                width: Math.min(parent.width - 2 * Theme.spacingXl, 460)
                spacing: Theme.spacingM
                PlainText {
                    text: I18n.t("app.page.channelContent.readyKicker")
                    color: Theme.accent
                    font.pixelSize: Theme.fontSmall
                    font.weight: Font.Bold
                    font.capitalization: Font.AllUppercase
                    font.letterSpacing: 1.2
                }
                PlainText {
                    width: parent.width
                    text: I18n.t("app.page.channelContent.waitingTitle")
                    color: Theme.text
                    font.pixelSize: Theme.fontTitle + 2
                    font.weight: Font.Bold
                    wrapMode: Text.WordWrap
                }
                PlainText {
                    width: parent.width
                    text: I18n.t("app.page.channelContent.waitingBody")
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontBody
                    wrapMode: Text.WordWrap
                    lineHeight: 1.3
                }
                FocusNote {
                    width: parent.width
                    title: I18n.t("app.page.channelContent.noActiveChannel")
                    body: stage.model.focusText
                }
            }
        }
    }

    Component {
        id: channelView
        Item {
            objectName: "channelView"
            Rectangle {
                id: header
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: 56
                color: "transparent"
                Row {
                    anchors { left: parent.left; leftMargin: Theme.spacingL
                              verticalCenter: parent.verticalCenter }
                    spacing: Theme.spacingS
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: stage.channel.type === ChannelType.Voice ? "speaker" : "hash"
                        color: Theme.textMuted
                        size: 18
                    }
                    PlainText {
                        objectName: "stageChannelName"
                        anchors.verticalCenter: parent.verticalCenter
                        text: stage.channel.name
                        color: Theme.text
                        font.pixelSize: Theme.fontLarge
                        font.weight: Font.Bold
                    }
                    Rectangle {
                        visible: topic.text.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        width: 1; height: 18
                        color: Theme.border
                    }
                    PlainText {
                        id: topic
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, header.width - 360)
                        text: stage.channel.topic
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontBody
                        elide: Text.ElideRight
                    }
                }
                Row {
                    anchors { right: parent.right; rightMargin: Theme.spacingL
                              verticalCenter: parent.verticalCenter }
                    spacing: Theme.spacingXs
                    AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "users"
                              color: Theme.textFaint; size: 16 }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: I18n.t("common.membersCount",
                                     {count: stage.server.memberCount})
                        color: Theme.textFaint
                        font.pixelSize: Theme.fontSmall
                    }
                }
                Rectangle {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: 1
                    color: Theme.border
                }
            }
            Item {
                anchors { left: parent.left; right: parent.right; top: header.bottom
                          bottom: parent.bottom }
                FocusNote {
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 2 * Theme.spacingXl, 520)
                    title: (stage.channel.type === ChannelType.Voice ? "" : "#") + stage.channel.name
                    body: stage.model.focusText
                    large: true
                }
            }
        }
    }
    // qmllint enable unqualified
}
