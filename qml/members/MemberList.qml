import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The active server's members by group, rendered in batches and paged from the service. Only
// the visible rows are built. A click, Enter or Space on a member asks for its card; a right
// click for its menu.
Rectangle {
    id: panel
    objectName: "memberList"
    property alias model: members

    // Row heights, fixed so that the content height is known before the rows are built.
    readonly property int titleHeight: 30
    readonly property int rowHeight: 46
    readonly property int footerHeight: 52
    // A list no taller than this much over its view counts as not scrollable.
    readonly property int fillSlack: 48
    readonly property int nearEnd: 240
    readonly property real contentLength: members.titleRows * titleHeight
                                          + members.renderedCount * rowHeight
                                          + (members.endButton.length > 0 ? footerHeight : 0)

    signal memberActivated(string userId, Item item)
    signal memberContextRequested(string userId, Item item, real x, real y)

    radius: Theme.radiusL
    color: Theme.surface
    border.color: Theme.border

    MemberListModel { id: members }

    // Fills a tall window, and follows the user to the end of the list.
    function advanceIfShort() {
        if (members.loading)
            return
        if (panel.contentLength <= list.height + panel.fillSlack)
            members.advance()
    }
    function advanceIfNearEnd() {
        if (members.loading || !list.visible)
            return
        // The origin moves while the view estimates rows it has not built yet.
        const distance = list.originY + list.contentHeight - list.contentY - list.height
        if (distance <= panel.nearEnd)
            members.advance()
    }
    // Checked once the rows have settled after a change, not in the middle of it.
    Timer {
        id: settle
        interval: 0
        onTriggered: panel.advanceIfShort()
    }
    Connections {
        target: members
        function onShapeChanged() { settle.restart() }
        function onPagingChanged() { settle.restart() }
    }
    onHeightChanged: settle.restart()
    Component.onCompleted: settle.restart()

    ListView {
        id: list
        objectName: "memberRows"
        visible: members.memberCount > 0
        anchors { fill: parent; margins: Theme.spacingS }
        clip: true
        model: members.rows
        reuseItems: true
        cacheBuffer: 2 * panel.rowHeight * 6
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        onContentYChanged: panel.advanceIfNearEnd()

        // Delegate and footer are components of their own; qmllint of Qt 6.4 cannot follow this
        // file's ids into them.
        // qmllint disable unqualified
        delegate: MemberRow {
            id: memberRow
            width: ListView.view.width
            height: memberRow.isTitle ? panel.titleHeight : panel.rowHeight
            onActivated: (userId, item) => panel.memberActivated(userId, item)
            onContextRequested: (userId, item, x, y) => panel.memberContextRequested(userId, item, x, y)
        }
        // qmllint enable unqualified

        // qmllint disable unqualified
        footer: Item {
            width: ListView.view.width
            height: members.endButton.length > 0 ? panel.footerHeight : 0
            AppButton {
                objectName: "memberListMore"
                visible: members.endButton.length > 0
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
                tone: "secondary"
                enabled: members.endButton !== "loading"
                text: members.endButton === "loading" ? I18n.t("common.loading")
                    : members.endButton === "render" ? I18n.t("members.loadMore.render")
                    : I18n.t("members.loadMore.fetch")
                onClicked: members.endButton === "render" ? members.renderMore() : members.loadMore()
            }
        }
        // qmllint enable unqualified
    }

    Column {
        objectName: "memberListEmpty"
        visible: members.memberCount === 0
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                  margins: Theme.spacingXl }
        spacing: Theme.spacingS
        BrandMark { size: 32 }
        PlainText {
            width: parent.width
            text: I18n.t("members.placeholder.title")
            color: Theme.text
            font.pixelSize: Theme.fontLarge
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        PlainText {
            width: parent.width
            text: I18n.t("members.placeholder.body")
            color: Theme.textMuted
            font.pixelSize: Theme.fontBody
            wrapMode: Text.WordWrap
        }
    }
}
