import QtQuick
import Parlino

// A text channel: the header, the messages, who is typing and the composer, with the search and
// pins panels over the messages. Files dragged over it are offered to the composer.
Item {
    id: view
    objectName: "textChannelView"
    required property channelSummary channel
    required property string focusText
    required property int memberCount
    // The server the channel belongs to (the active one).
    property string serverId
    property int dragDepth: 0

    // The header's search: its text lives in the field, the author filter here.
    readonly property alias searchText: searchField.text
    property string authorFilter
    property bool pinsOpen: false
    // Moves on every pin change the timeline reports; an open pins panel loads again.
    property int pinsRevision: 0
    // The latest of the two panels asked for is the one shown.
    readonly property bool searchShown: (searchText.trim().length > 0 || authorFilter.length > 0)
                                        && !pinsOpen
    readonly property string shownChannelId: channel.id
    // Follows the shown channel only once the search and the pins of the previous one are put
    // away, so the panels never ask about the new channel with the old channel's search.
    property string panelChannelId

    function clearSearch() {
        searchField.text = ""
        view.authorFilter = ""
    }

    TimelineModel {
        id: timeline
        channelId: view.channel.id
    }
    Connections {
        target: timeline
        function onPinsChanged() { view.pinsRevision += 1 }
    }
    onChannelChanged: {
        dragDepth = 0
        composer.model.clearAttachments()
    }
    onShownChannelIdChanged: {
        view.pinsOpen = false
        view.clearSearch()
        view.panelChannelId = view.shownChannelId
    }
    Component.onCompleted: view.panelChannelId = view.shownChannelId

    Rectangle {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: "transparent"
        Row {
            anchors { left: parent.left; leftMargin: Theme.spacingL; verticalCenter: parent.verticalCenter
                      right: tools.left; rightMargin: Theme.spacingL }
            spacing: Theme.spacingS
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "hash"
                color: Theme.textMuted
                size: 18
            }
            PlainText {
                id: channelName
                objectName: "stageChannelName"
                anchors.verticalCenter: parent.verticalCenter
                text: view.channel.name
                color: Theme.text
                font.pixelSize: Theme.fontLarge
                font.weight: Font.Bold
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 1; height: 18
                color: Theme.border
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - channelName.width - 60)
                text: view.channel.topic.length > 0 ? view.channel.topic : view.focusText
                color: Theme.textMuted
                font.pixelSize: Theme.fontBody
                elide: Text.ElideRight
            }
        }
        Row {
            id: tools
            anchors { right: parent.right; rightMargin: Theme.spacingL; verticalCenter: parent.verticalCenter }
            spacing: Theme.spacingS
            ChannelSearchField {
                id: searchField
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(140, Math.min(240, header.width * 0.3))
                onEdited: view.pinsOpen = false
                onCleared: view.clearSearch()
            }
            IconButton {
                id: pinsToggle
                objectName: "pinsToggle"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "pin"
                label: I18n.t("chat.pins.title")
                iconColor: view.pinsOpen ? Theme.accent
                         : pinsToggle.hovered ? Theme.text : Theme.textMuted
                background: Rectangle {
                    radius: Theme.radiusS
                    color: view.pinsOpen ? Theme.accentSoft
                         : pinsToggle.hovered ? Theme.surfaceHover : "transparent"
                    border.width: pinsToggle.visualFocus ? 2 : 0
                    border.color: Theme.focusRing
                }
                Accessible.role: Accessible.CheckBox
                Accessible.checkable: true
                Accessible.checked: view.pinsOpen
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: view.pinsOpen = !view.pinsOpen
            }
            Row {
                id: members
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.spacingXs
                AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "users"
                          color: Theme.textFaint; size: 16 }
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: I18n.t("common.membersCount", {count: view.memberCount})
                    color: Theme.textFaint
                    font.pixelSize: Theme.fontSmall
                }
            }
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: Theme.border
        }
    }

    MessageList {
        id: list
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: typing.top }
        timeline: timeline
        onReportRequested: (id) => reportDialog.openFor(id)
        onDeleteRequested: (id) => deleteDialog.openFor(id)
        onImageOpened: (id, attachment) => viewer.openFor(id, attachment)
        onSaveRequested: (id, attachment) => timeline.saveAttachment(id, attachment.id)
    }

    TypingLine {
        id: typing
        anchors { left: parent.left; right: parent.right; bottom: composer.top
                  leftMargin: Theme.spacingL; rightMargin: Theme.spacingL }
        text: timeline.typingText
    }

    Composer {
        id: composer
        objectName: "composer"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                  margins: Theme.spacingL; topMargin: 0 }
        channelId: view.channel.id
        channelName: view.channel.name
    }

    // The side panels float over the messages, between the header and the composer.
    Item {
        id: chatArea
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: composer.top }
        SearchPanel {
            anchors { top: parent.top; right: parent.right; topMargin: 12; rightMargin: 16 }
            maxHeight: chatArea.height - 24
            visible: view.searchShown
            channelId: view.panelChannelId
            serverId: view.serverId
            query: view.searchText
            authorId: view.authorFilter
            onAuthorChangeRequested: (userId) => view.authorFilter = userId
            onCloseRequested: view.clearSearch()
        }
        PinnedPanel {
            anchors { top: parent.top; right: parent.right; topMargin: 12; rightMargin: 16 }
            maxHeight: chatArea.height - 24
            channelId: view.panelChannelId
            open: view.pinsOpen
            refreshCounter: view.pinsRevision
            onCloseRequested: view.pinsOpen = false
        }
    }

    // Files dragged over the channel.
    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: (drag) => {
            if (!drag.hasUrls) { drag.accepted = false; return }
            view.dragDepth += 1
        }
        onExited: view.dragDepth = Math.max(0, view.dragDepth - 1)
        onDropped: (drop) => {
            view.dragDepth = 0
            if (drop.hasUrls) {
                composer.addFiles(drop.urls)
                drop.accept()
            }
        }
    }
    Rectangle {
        objectName: "dropOverlay"
        visible: view.dragDepth > 0
        anchors.fill: parent
        anchors.margins: Theme.spacingS
        radius: Theme.radiusL
        color: "#cc0b0f15"
        border.color: Theme.accent
        border.width: 2
        Column {
            anchors.centerIn: parent
            spacing: Theme.spacingS
            AppIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "paperclip"
                      size: 32; color: Theme.accent }
            PlainText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: I18n.t("chat.drop.title")
                color: Theme.text
                font.pixelSize: Theme.fontTitle
                font.weight: Font.Bold
            }
            PlainText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: I18n.t("chat.drop.body")
                color: Theme.textMuted
                font.pixelSize: Theme.fontBody
            }
        }
    }

    ReportDialog { id: reportDialog; timeline: timeline }
    DeleteMessageDialog { id: deleteDialog; timeline: timeline }
    AttachmentViewer {
        id: viewer
        timeline: timeline
        onSaveRequested: (id, attachment) => timeline.saveAttachment(id, attachment.id)
    }
}
