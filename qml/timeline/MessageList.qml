import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The channel's messages, newest at the bottom. Older pages load near the top without moving
// what the reader sees; new messages follow the reader only while they sit at the bottom.
Item {
    id: root
    required property TimelineModel timeline
    signal editFocusLost()
    signal reportRequested(string messageId)
    signal deleteRequested(string messageId)
    signal imageOpened(string messageId, var attachment)
    signal saveRequested(string messageId, var attachment)

    readonly property int bottomThreshold: 120
    readonly property int loadOlderThreshold: 100
    readonly property alias view: list
    // Whether the list has taken its first place in this channel (the bottom, or the jump's
    // target). Until then its top is no reason to load older pages.
    property bool settled: false
    // Whether the reader keeps to the newest message: rows that grow later (pictures arriving,
    // previews) then keep the end in view. Only the reader's own scrolling changes it.
    property bool stickToEnd: true
    // While an older page is on its way: the message the reader looks at, its row and how far
    // below the top of the view it sits, so the page can land above it unseen. Once it landed
    // the list holds that message in place (`holdingAnchor`) while the rows above take their
    // sizes, until the reader scrolls again.
    property string anchorId: ""
    property int anchorRow: -1
    property real anchorOffset: 0
    property bool holdingAnchor: false

    function distanceFromBottom() {
        return list.contentHeight - (list.contentY - list.originY) - list.height
    }
    // Only the reader's own scrolling (`byReader`) loads older pages near the top: a list the
    // view has just filled or placed (at its end, at a jump's target) is not a reader asking
    // for more, and its rows may not have their final heights yet.
    function updatePlace(byReader: bool) {
        if (!root.settled)
            return
        const atBottom = list.count === 0 || root.distanceFromBottom() < root.bottomThreshold
        root.timeline.setAtBottom(atBottom)
        if (byReader && list.count > 0 && list.contentY - list.originY < root.loadOlderThreshold)
            root.loadOlder()
    }
    function loadOlder() {
        if (!root.timeline.hasMore || root.timeline.loading)
            return
        root.rememberAnchor()
        root.timeline.loadOlder()
    }
    function rememberAnchor() {
        root.anchorId = ""
        // The first message whose top is in view; the header may fill the top of the view.
        for (let y = list.contentY; y < list.contentY + list.height; y += 4) {
            const row = list.indexAt(list.width / 2, y)
            const item = row >= 0 ? list.itemAtIndex(row) as MessageItem : null
            if (item && item.y >= list.contentY) {
                root.anchorId = item.id
                root.anchorRow = row
                root.anchorOffset = item.y - list.contentY
                return
            }
        }
    }
    // The older page has landed: when it added rows above, put the reader's message back where
    // it was on screen and keep it there.
    function restoreAnchor() {
        if (root.anchorId.length === 0)
            return
        const row = root.timeline.messages.rowOfMessage(root.anchorId)
        if (row < 0 || row === root.anchorRow) {
            root.anchorId = ""
            return
        }
        root.holdingAnchor = true
        root.stickToEnd = false
        list.forceLayout()
        root.placeAnchor()
    }
    function placeAnchor() {
        const row = root.timeline.messages.rowOfMessage(root.anchorId)
        if (row < 0) {
            root.releaseAnchor()
            return
        }
        let item = list.itemAtIndex(row)
        if (!item) {
            list.positionViewAtIndex(row, ListView.Beginning)
            item = list.itemAtIndex(row)
        }
        if (item)
            list.contentY = item.y - root.anchorOffset
    }
    function releaseAnchor() {
        root.holdingAnchor = false
        root.anchorId = ""
    }
    function showHighlight() {
        const row = root.timeline.highlightedRow
        if (row < 0)
            return
        root.releaseAnchor()
        list.positionViewAtIndex(row, ListView.Center)
        root.stickToEnd = false
        root.settled = true
        root.timeline.highlightShown()
        root.releasePooledRows()
    }
    // Rows scrolled away wait in the view's reuse pool for the next ones to come in; a jump can
    // leave dozens there. Once the list rests they go, so it keeps only the rows it shows and
    // those of its cache buffer. Turning reuse off empties the pool.
    function releasePooledRows() {
        list.reuseItems = false
        list.reuseItems = true
    }

    ListView {
        id: list
        objectName: "messageList"
        anchors.fill: parent
        model: root.timeline.messages
        reuseItems: true
        cacheBuffer: 800
        // Nothing here is current; a current item would be kept alive wherever it scrolls.
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        bottomMargin: Theme.spacingM
        ScrollBar.vertical: ScrollBar {
            id: scrollBar
            policy: ScrollBar.AsNeeded
            onPressedChanged: pressed ? root.releaseAnchor() : root.releasePooledRows()
        }

        // The header and delegates read this file's ids; qmllint cannot follow ids into them.
        // qmllint disable unqualified
        header: Item {
            width: list.width
            height: root.timeline.hasMore ? 48 : Theme.spacingM
            AppButton {
                visible: root.timeline.hasMore
                anchors.centerIn: parent
                implicitHeight: 30
                tone: "secondary"
                objectName: "loadMoreButton"
                text: root.timeline.loading ? I18n.t("common.loading") : I18n.t("common.loadMore")
                enabled: !root.timeline.loading
                onClicked: root.loadOlder()
            }
        }

        delegate: MessageItem {
            timeline: root.timeline
            highlighted: id === root.timeline.highlightedId
            onReportRequested: root.reportRequested(id)
            onDeleteRequested: root.deleteRequested(id)
            onImageOpened: (attachment) => root.imageOpened(id, attachment)
            onSaveRequested: (attachment) => root.saveRequested(id, attachment)
        }
        // qmllint enable unqualified

        onContentYChanged: {
            const byReader = movingVertically || scrollBar.pressed
            if (byReader)
                root.stickToEnd = root.distanceFromBottom() < root.bottomThreshold
            root.updatePlace(byReader)
        }
        onContentHeightChanged: {
            if (root.holdingAnchor && !movingVertically)
                root.placeAnchor()
            else if (root.stickToEnd && root.settled && !movingVertically) {
                // A row that grows while the list glides down would leave the glide short.
                followAnimation.stop()
                positionViewAtEnd()
            }
        }
        onOriginYChanged: if (root.holdingAnchor && !movingVertically) root.placeAnchor()
        onMovementStarted: root.releaseAnchor()
        // The composer growing (files, a reply) must not hide the newest message.
        onHeightChanged: {
            if (root.holdingAnchor)
                root.placeAnchor()
            else if (root.stickToEnd && root.settled)
                positionViewAtEnd()
            root.updatePlace(false)
        }
        onCountChanged: placeTimer.restart()
        onMovementEnded: root.releasePooledRows()

        NumberAnimation {
            id: followAnimation
            target: list
            property: "contentY"
            duration: 160
            easing.type: Easing.OutCubic
            // Rows may have grown on the way: end where the list ends now.
            onFinished: if (root.stickToEnd) list.positionViewAtEnd()
        }
    }

    // The view may open on a channel whose messages the store already holds: it starts at the
    // newest of them too, unless a jump is on its way.
    Component.onCompleted: {
        if (!root.timeline.jumpLoading)
            endTimer.restart()
    }

    Connections {
        target: root.timeline
        function onChannelChanged() {
            root.settled = false
            root.releaseAnchor()
        }
        function onLoadingChanged() {
            if (!root.timeline.loading)
                root.restoreAnchor()
        }
        function onScrollToEnd() {
            root.releaseAnchor()
            root.settled = false
            root.stickToEnd = true
            endTimer.restart()
        }
        function onFollowBottom() {
            followTimer.restart()
        }
        function onHighlightChanged() {
            highlightTimer.restart()
        }
    }

    // Each runs once the current changes have been laid out.
    Timer {
        id: placeTimer
        interval: 0
        onTriggered: root.updatePlace(false)
    }
    Timer {
        id: endTimer
        interval: 0
        onTriggered: {
            list.positionViewAtEnd()
            root.settled = true
            root.updatePlace(false)
            root.releasePooledRows()
        }
    }
    Timer {
        id: followTimer
        interval: 0
        onTriggered: {
            list.forceLayout()
            followAnimation.stop()
            followAnimation.to = list.originY + Math.max(0, list.contentHeight - list.height
                                                           + list.bottomMargin)
            followAnimation.start()
        }
    }
    Timer {
        id: highlightTimer
        interval: 0
        onTriggered: root.showHighlight()
    }

    // A quiet channel.
    Column {
        objectName: "emptyChannel"
        visible: root.timeline.empty
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.spacingXl, 440)
        spacing: Theme.spacingS
        PlainText {
            text: I18n.t("chat.empty.kicker")
            color: Theme.accent
            font.pixelSize: Theme.fontSmall
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 1.2
        }
        PlainText {
            width: parent.width
            text: I18n.t("chat.empty.title")
            color: Theme.text
            font.pixelSize: Theme.fontTitle
            font.weight: Font.Bold
            wrapMode: Text.WordWrap
        }
        PlainText {
            width: parent.width
            text: I18n.t("chat.empty.body")
            color: Theme.textMuted
            font.pixelSize: Theme.fontBody
            wrapMode: Text.WordWrap
        }
    }
}
