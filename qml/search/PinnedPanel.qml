pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The channel's pinned messages, newest pin first as the service orders them. Activating one
// jumps the timeline to it and closes the panel.
SidePanel {
    id: panel
    objectName: "pinnedPanel"
    required property string channelId
    required property bool open
    // Moves when the timeline reports a pin change; the list is loaded again.
    required property int refreshCounter

    readonly property PinnedPanelModel model: pins
    readonly property bool listed: pins.errorText.length === 0 && pins.entries.count > 0

    visible: open
    width: 340
    kicker: I18n.t("chat.pins.kicker")
    title: I18n.t("chat.pins.panelTitle")
    subtitle: pins.loading ? I18n.t("common.loading")
                           : I18n.t("chat.pins.count", {count: pins.entries.count})
    closeLabel: I18n.t("chat.pins.closeAria")
    closeName: "pinnedPanelClose"
    bodyHeight: panel.listed ? list.contentHeight + Theme.spacingS : notice.implicitHeight

    function jumpTo(messageId) {
        pins.activate(messageId)
        panel.closeRequested()
    }

    PinnedPanelModel {
        id: pins
        channelId: panel.channelId
        open: panel.open
        refreshCounter: panel.refreshCounter
    }

    PanelNotice {
        id: notice
        objectName: "pinsNotice"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        visible: !panel.listed
        failure: pins.errorText.length > 0
        title: failure ? I18n.t("chat.pins.errorTitle") : ""
        text: failure ? pins.errorText
            : pins.loading ? I18n.t("chat.pins.loading")
            : I18n.t("chat.pins.empty")
    }

    ListView {
        id: list
        objectName: "pinnedEntries"
        anchors { fill: parent; topMargin: Theme.spacingXs; leftMargin: Theme.spacingS
                  rightMargin: Theme.spacingS }
        visible: panel.listed
        clip: true
        spacing: 2
        model: pins.entries
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: MessageHitEntry {
            objectName: "pinnedEntry"
            width: ListView.view.width
            onActivated: (messageId) => panel.jumpTo(messageId)
        }
    }
}
