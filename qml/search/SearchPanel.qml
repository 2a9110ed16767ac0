pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The channel's search results for the header's text, with the author filter above them and
// further pages below. Activating a result jumps the timeline to it and closes the panel.
SidePanel {
    id: panel
    objectName: "searchPanel"
    required property string channelId
    required property string serverId
    required property string query
    // A member's user id; empty for all users.
    required property string authorId
    signal authorChangeRequested(string userId)

    readonly property SearchPanelModel model: search
    readonly property bool listed: !search.queryTooShort && !search.loading
                                   && search.errorText.length === 0 && search.results.count > 0

    width: 360
    kicker: I18n.t("chat.search.kicker")
    title: I18n.t("chat.search.panelTitle")
    subtitle: search.queryTooShort ? I18n.t("chat.search.minChars")
                                   : I18n.t("chat.search.resultsCount", {count: search.results.count})
    closeLabel: I18n.t("chat.search.closeAria")
    closeName: "searchPanelClose"
    bodyHeight: filterRow.height + (panel.listed ? list.contentHeight + moreBar.height
                                                 : notice.implicitHeight)

    function jumpTo(messageId) {
        search.activate(messageId)
        panel.closeRequested()
    }

    SearchPanelModel {
        id: search
        channelId: panel.channelId
        serverId: panel.serverId
        query: panel.query
        authorId: panel.authorId
    }

    Item {
        id: filterRow
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: filter.implicitHeight + 2 * Theme.spacingS
        AuthorFilter {
            id: filter
            objectName: "authorFilter"
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                      leftMargin: Theme.spacingL; rightMargin: Theme.spacingL }
            authors: search.authors
            currentId: panel.authorId
            currentLabel: search.authorLabel
            onPicked: (userId) => panel.authorChangeRequested(userId)
        }
    }

    PanelNotice {
        id: notice
        objectName: "searchNotice"
        anchors { left: parent.left; right: parent.right; top: filterRow.bottom }
        visible: !panel.listed
        failure: search.errorText.length > 0
        title: failure ? I18n.t("chat.search.errorTitle") : ""
        text: search.queryTooShort ? I18n.t("chat.search.ready")
            : search.loading ? I18n.t("chat.search.loading")
            : failure ? search.errorText
            : I18n.t("chat.search.empty")
    }

    ListView {
        id: list
        objectName: "searchResults"
        anchors { left: parent.left; right: parent.right; top: filterRow.bottom
                  bottom: moreBar.top; leftMargin: Theme.spacingS; rightMargin: Theme.spacingS }
        visible: panel.listed
        clip: true
        spacing: 2
        model: search.results
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: MessageHitEntry {
            objectName: "searchResult"
            width: ListView.view.width
            onActivated: (messageId) => panel.jumpTo(messageId)
        }
    }

    // Below the list rather than its footer, so further pages are one press away at any scroll.
    Item {
        id: moreBar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        visible: panel.listed
        height: search.hasMore ? more.implicitHeight + 2 * Theme.spacingS : Theme.spacingS
        Rectangle {
            visible: search.hasMore
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 1
            color: Theme.border
        }
        AppButton {
            id: more
            objectName: "searchLoadMore"
            visible: search.hasMore
            anchors.centerIn: parent
            implicitHeight: 30
            tone: "secondary"
            text: search.loadingMore ? I18n.t("common.loading") : I18n.t("chat.search.loadMore")
            enabled: !search.loadingMore
            onClicked: search.loadMore()
        }
    }
}
