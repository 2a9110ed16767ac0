import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The conversation's messages, newest at the bottom, opened by the lead block once the history
// is complete. Older pages load near the top (or from "Load more") without moving what the reader
// sees; anything else that changes the list shows its newest message.
Item {
    id: root
    required property ConversationViewModel conversation
    // Whether the conversation's summary opens the list (and scrolls away with it).
    property bool summaryInList: false
    signal reportRequested(string messageId)

    readonly property int loadOlderThreshold: 100
    readonly property alias view: list
    // Whether the list has taken its first place; until then its top is no reason to load more.
    property bool settled: false
    // The message at the top of the view when an older page was asked for: its id, how far its
    // top sat from the view's top, and how many rows there were. The page going in above moves
    // the view back onto it, once at once and once more after the new rows have been laid out.
    property var anchor: null
    property var holding: null

    function loadOlder() {
        if (!root.conversation.hasMore || root.conversation.loading)
            return
        const top = Math.max(0, list.indexAt(list.width / 2, list.contentY + 1))
        const item = list.itemAtIndex(top) as ConversationMessage
        root.anchor = item ? {id: item.id, offset: item.y - list.contentY, count: list.count,
                              rows: root.conversation.messageCount()} : null
        root.conversation.loadOlder()
    }
    function maybeLoadOlder() {
        // The list takes in model changes when it next lays itself out; until the page asked for
        // is in and placed, its top says nothing new.
        if (root.settled && !root.anchor && !root.holding && list.count > 0
                && list.contentY - list.originY < root.loadOlderThreshold)
            root.loadOlder()
    }
    function place(kept) {
        const row = root.conversation.messages.rowOfMessage(kept.id)
        if (row < 0)
            return
        list.forceLayout()
        list.positionViewAtIndex(row, ListView.Beginning)
        const item = list.itemAtIndex(row)
        if (item)
            list.contentY = item.y - kept.offset
    }
    function keepAnchor() {
        const kept = root.anchor
        if (!kept || list.count <= kept.count)
            return
        root.anchor = null
        root.holding = kept
        root.place(kept)
        holdTimer.restart()
    }

    ListView {
        id: list
        objectName: "conversationMessageList"
        anchors.fill: parent
        model: root.conversation.messages
        clip: true
        reuseItems: true
        cacheBuffer: 800
        boundsBehavior: Flickable.StopAtBounds
        bottomMargin: Theme.spacingS
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        // The header and delegates read this file's ids; qmllint cannot follow ids into them.
        // qmllint disable unqualified
        header: Item {
            width: list.width
            height: summarySlot.height
                    + (root.conversation.leadVisible ? lead.implicitHeight + 2 * Theme.spacingL
                       : root.conversation.hasMore ? 52 : Theme.spacingM)

            Loader {
                id: summarySlot
                active: root.summaryInList
                anchors { left: parent.left; right: parent.right; top: parent.top
                          leftMargin: Theme.spacingL; rightMargin: Theme.spacingL }
                height: active ? implicitHeight : 0
                sourceComponent: ConversationSummary {
                    conversation: root.conversation
                }
            }
            Column {
                id: lead
                objectName: "conversationLead"
                visible: root.conversation.leadVisible
                anchors { left: parent.left; right: parent.right; top: summarySlot.bottom
                          margins: Theme.spacingL }
                spacing: Theme.spacingS
                ContactAvatar {
                    size: 56
                    source: root.conversation.avatarUrl
                    letters: root.conversation.avatarText
                    fill: root.conversation.isGroup ? Theme.accentStrong : Theme.surfaceHover
                }
                PlainText {
                    width: parent.width
                    text: root.conversation.title
                    color: Theme.text
                    font.pixelSize: Theme.fontTitle
                    font.weight: Font.Bold
                    wrapMode: Text.WordWrap
                }
                PlainText {
                    objectName: "conversationLeadLabel"
                    text: root.conversation.leadLabel
                    color: Theme.accent
                    font.pixelSize: Theme.fontSmall
                    font.weight: Font.DemiBold
                }
                PlainText {
                    width: parent.width
                    text: root.conversation.leadText
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontBody
                    wrapMode: Text.WordWrap
                }
            }
            AppButton {
                objectName: "conversationLoadMore"
                visible: !root.conversation.leadVisible && root.conversation.hasMore
                anchors { horizontalCenter: parent.horizontalCenter; top: summarySlot.bottom
                          topMargin: Theme.spacingS }
                implicitHeight: 30
                tone: "secondary"
                text: root.conversation.loading ? I18n.t("common.loading") : I18n.t("common.loadMore")
                enabled: !root.conversation.loading
                onClicked: root.loadOlder()
            }
        }

        delegate: ConversationMessage {
            conversation: root.conversation
            onReportRequested: root.reportRequested(id)
        }
        // qmllint enable unqualified

        onContentYChanged: root.maybeLoadOlder()
        onCountChanged: root.keepAnchor()
        onHeightChanged: if (root.settled && atYEnd) endTimer.restart()
    }

    Connections {
        target: root.conversation
        function onConversationChanged() {
            root.settled = false
            root.anchor = null
            root.holding = null
        }
        function onScrollToEnd() {
            root.anchor = null
            root.holding = null
            endTimer.restart()
        }
        function onPagingChanged() {
            // A page that failed leaves nothing to keep.
            if (!root.conversation.loading && root.anchor
                    && root.conversation.messageCount() <= root.anchor.rows)
                root.anchor = null
            placeTimer.restart()
        }
    }

    // Each runs once the current changes have been laid out.
    Timer {
        id: endTimer
        interval: 0
        onTriggered: {
            list.forceLayout()
            list.positionViewAtEnd()
            root.settled = true
            placeTimer.restart()
        }
    }
    Timer {
        id: holdTimer
        interval: 0
        onTriggered: {
            if (root.holding)
                root.place(root.holding)
            root.holding = null
        }
    }
    Timer {
        id: placeTimer
        interval: 0
        onTriggered: root.maybeLoadOlder()
    }
}
