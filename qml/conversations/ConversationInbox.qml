import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The left column of the friends workspace: every conversation, most recent first, with a
// search, a type filter and the draft contact on top.
Rectangle {
    id: inbox
    objectName: "conversationInbox"
    readonly property alias model: inboxModel

    radius: Theme.radiusL
    color: Theme.surface
    border.color: Theme.border

    ConversationInboxModel { id: inboxModel }

    Column {
        id: head
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.spacingM }
        spacing: Theme.spacingS

        PlainText {
            text: I18n.t("social.inbox.kicker")
            color: Theme.accent
            font.pixelSize: 11
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 1.2
        }
        PlainText {
            text: I18n.t("social.inbox.title")
            color: Theme.text
            font.pixelSize: Theme.fontLarge
            font.weight: Font.Bold
        }
        PlainText {
            objectName: "inboxSubtitle"
            width: parent.width
            text: inboxModel.totalCount > 0
                  ? I18n.t("social.inbox.subtitle", {count: inboxModel.totalCount,
                                                      activeCount: inboxModel.voiceActiveCount})
                  : I18n.t("social.inbox.emptySubtitle")
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
            wrapMode: Text.WordWrap
        }

        Rectangle {
            width: parent.width
            height: 34
            radius: Theme.radiusS
            color: search.activeFocus ? Theme.surfaceSunken : Theme.background
            border.color: search.activeFocus ? Theme.focusRing : Theme.border
            AppIcon {
                id: searchIcon
                anchors { left: parent.left; leftMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
                name: "search"
                size: 14
                color: Theme.textFaint
            }
            TextField {
                id: search
                objectName: "inboxSearch"
                anchors { left: searchIcon.right; right: parent.right; top: parent.top; bottom: parent.bottom
                          leftMargin: Theme.spacingXs; rightMargin: Theme.spacingXs }
                background: null
                color: Theme.text
                font.pixelSize: Theme.fontSmall + 1
                selectionColor: Theme.accentStrong
                selectedTextColor: Theme.accentText
                verticalAlignment: TextInput.AlignVCenter
                Accessible.name: I18n.t("social.inbox.searchAria")
                onTextChanged: inboxModel.searchText = text
                PlainText {
                    anchors { left: parent.left; leftMargin: search.leftPadding; verticalCenter: parent.verticalCenter
                              right: parent.right }
                    visible: search.length === 0 && search.preeditText.length === 0
                    text: I18n.t("social.inbox.searchPlaceholder")
                    color: Theme.textFaint
                    font: search.font
                    elide: Text.ElideRight
                }
            }
        }

        Row {
            id: filters
            width: parent.width
            spacing: Theme.spacingXs
            readonly property var choices: [
                {value: ConversationInboxModel.All, key: "social.inbox.filter.all", name: "inboxFilterAll"},
                {value: ConversationInboxModel.Direct, key: "social.inbox.filter.direct", name: "inboxFilterDirect"},
                {value: ConversationInboxModel.Group, key: "social.inbox.filter.group", name: "inboxFilterGroup"}
            ]
            // The delegates read this file's ids; qmllint cannot follow ids into them.
            // qmllint disable unqualified
            Repeater {
                model: filters.choices
                delegate: AbstractButton {
                    id: chip
                    required property var modelData
                    readonly property bool chosen: inboxModel.filter === chip.modelData.value
                    objectName: chip.modelData.name
                    width: (filters.width - 2 * filters.spacing) / 3
                    height: 28
                    checkable: false
                    hoverEnabled: true
                    focusPolicy: Qt.StrongFocus
                    text: I18n.t(chip.modelData.key)
                    Accessible.name: text
                    Accessible.checked: chosen
                    onClicked: inboxModel.filter = chip.modelData.value
                    contentItem: PlainText {
                        text: chip.text
                        color: chip.chosen ? Theme.accentText : Theme.textMuted
                        font.pixelSize: Theme.fontSmall
                        font.weight: Font.DemiBold
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                    background: Rectangle {
                        radius: Theme.radiusS
                        color: chip.chosen ? Theme.accent : chip.hovered ? Theme.surfaceHover : Theme.surfaceRaised
                        border.width: chip.visualFocus ? 2 : 0
                        border.color: Theme.focusRing
                    }
                }
            }
            // qmllint enable unqualified
        }
    }

    // The person a new direct message is being written to.
    Rectangle {
        id: draftRow
        objectName: "inboxDraft"
        visible: inboxModel.draftVisible
        anchors { left: parent.left; right: parent.right; top: head.bottom
                  leftMargin: Theme.spacingS; rightMargin: Theme.spacingS; topMargin: Theme.spacingS }
        height: visible ? 64 : 0
        radius: Theme.radiusM
        color: Theme.accentSoft
        border.color: Theme.accent
        ContactAvatar {
            id: draftAvatar
            anchors { left: parent.left; leftMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
            size: 38
            source: inboxModel.draftAvatarUrl
            letters: inboxModel.draftInitial
        }
        Column {
            anchors { left: draftAvatar.right; leftMargin: Theme.spacingS; right: parent.right
                      rightMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
            spacing: 2
            PlainText {
                objectName: "inboxDraftName"
                width: parent.width
                text: inboxModel.draftName
                color: Theme.text
                font.pixelSize: Theme.fontBody
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            PlainText {
                text: I18n.t("social.inbox.newDirectMessage")
                color: Theme.accent
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
            PlainText {
                width: parent.width
                text: inboxModel.draftServers
                color: Theme.textMuted
                font.pixelSize: 11
                elide: Text.ElideRight
            }
        }
    }

    ListView {
        id: list
        objectName: "inboxList"
        anchors { left: parent.left; right: parent.right; top: draftRow.visible ? draftRow.bottom : head.bottom
                  bottom: parent.bottom; margins: Theme.spacingS }
        clip: true
        spacing: 2
        boundsBehavior: Flickable.StopAtBounds
        model: inboxModel.conversations
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        // qmllint disable unqualified
        delegate: ConversationRow {
            onClicked: inboxModel.select(id)
        }
        // qmllint enable unqualified
    }

    // Nothing to list: no conversation at all, or none the search and filter keep.
    Column {
        objectName: "inboxEmpty"
        visible: list.count === 0
        anchors { left: parent.left; right: parent.right; verticalCenter: list.verticalCenter
                  margins: Theme.spacingL }
        spacing: Theme.spacingS
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 44; height: 44; radius: 22
            color: Theme.surfaceRaised
            border.color: Theme.border
            PlainText {
                anchors.centerIn: parent
                text: "NS"
                color: Theme.accent
                font.pixelSize: Theme.fontSmall
                font.weight: Font.Bold
            }
        }
        PlainText {
            objectName: "inboxEmptyTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: inboxModel.totalCount > 0 ? I18n.t("social.inbox.noResultsTitle")
                                            : I18n.t("social.inbox.noConversationsTitle")
            color: Theme.text
            font.pixelSize: Theme.fontBody
            font.weight: Font.Bold
            wrapMode: Text.WordWrap
        }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: inboxModel.totalCount > 0 ? I18n.t("social.inbox.noResultsBody")
                                            : I18n.t("social.inbox.noConversationsBody")
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
            wrapMode: Text.WordWrap
        }
    }
}
