pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The notification center: a modal panel over the page listing the notifications newest first.
// Escape or a click on the backdrop closes it.
AppDialog {
    id: panel
    required property NotificationCenterModel center

    preferredWidth: 560
    height: Math.min(640, (parent ? parent.height : 640) - 2 * Theme.spacingXxl)
    padding: 0

    // The first entry takes the keyboard when the panel opens; the toolbar is one Shift+Tab away.
    onOpened: {
        if (list.count > 0) {
            list.currentIndex = 0
            list.forceActiveFocus()
        } else {
            closeButton.forceActiveFocus()
        }
    }

    // The entries' relative times move on only while someone can see them.
    onVisibleChanged: panel.center.entries.liveTimes = visible

    function openEntry(notificationId) {
        panel.close()
        panel.center.openEntry(notificationId)
    }

    Item {
        objectName: "notificationCenter"
        anchors.fill: parent
        Accessible.role: Accessible.Dialog
        Accessible.name: I18n.t("notifications.center.aria")

        Item {
            id: toolbar
            anchors { left: parent.left; right: parent.right; top: parent.top
                      margins: Theme.spacingXl }
            height: Math.max(titles.implicitHeight, actions.implicitHeight)

            // The subtitle runs the full width under the title row and the actions.
            Column {
                id: titles
                anchors { left: parent.left; right: parent.right }
                spacing: Theme.spacingXs
                Row {
                    height: Math.max(implicitHeight, actions.implicitHeight)
                    spacing: Theme.spacingS
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: I18n.t("notifications.center.title")
                        color: Theme.text
                        font.pixelSize: Theme.fontTitle
                        font.weight: Font.Bold
                    }
                    Pill {
                        objectName: "notificationUnreadChip"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: panel.center.unreadCount > 0
                        text: I18n.t("notifications.center.unreadCount",
                                     { count: I18n.formatNumber(panel.center.unreadCount, {},
                                                                I18n.locale) })
                    }
                }
                PlainText {
                    objectName: "notificationSubtitle"
                    width: parent.width
                    text: panel.center.unreadCount > 0 ? I18n.t("notifications.center.subtitleUnread")
                                                       : I18n.t("notifications.center.subtitleEmpty")
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontBody
                    wrapMode: Text.WordWrap
                }
            }
            Row {
                id: actions
                anchors { right: parent.right; top: parent.top }
                spacing: Theme.spacingS
                MarkAllReadButton {
                    id: markAll
                    objectName: "notificationMarkAllRead"
                    anchors.verticalCenter: parent.verticalCenter
                    text: I18n.t("notifications.center.markAllRead")
                    enabled: panel.center.canMarkAllRead
                    onClicked: panel.center.markAllRead()
                }
                IconButton {
                    id: closeButton
                    objectName: "notificationClose"
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "close"
                    label: I18n.t("common.close")
                    Accessible.name: I18n.t("notifications.center.closeAria")
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    onClicked: panel.close()
                }
            }
        }

        Rectangle {
            id: divider
            anchors { left: parent.left; right: parent.right; top: toolbar.bottom
                      topMargin: Theme.spacingL }
            height: 1
            color: Theme.border
        }

        ListView {
            id: list
            objectName: "notificationList"
            anchors { left: parent.left; right: parent.right; top: divider.bottom
                      bottom: parent.bottom; margins: Theme.spacingS }
            visible: count > 0
            clip: true
            spacing: 2
            model: panel.center.entries
            keyNavigationEnabled: true
            activeFocusOnTab: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            // Enter on the list opens the current entry; arrows move between entries.
            Keys.onReturnPressed: openCurrent()
            Keys.onEnterPressed: openCurrent()
            function openCurrent() {
                const entry = currentItem as NotificationEntry
                if (entry)
                    panel.openEntry(entry.notificationId)
            }
            delegate: NotificationEntry {
                width: ListView.view.width - (list.ScrollBar.vertical.visible ? 10 : 0)
                current: ListView.isCurrentItem && list.activeFocus
                onActivated: panel.openEntry(notificationId)
            }
        }

        Column {
            objectName: "notificationEmpty"
            anchors { centerIn: list; verticalCenterOffset: -Theme.spacingL }
            width: Math.min(parent.width - 2 * Theme.spacingXl, 320)
            visible: list.count === 0
            spacing: Theme.spacingS
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 56; height: 56; radius: 28
                color: Theme.surfaceRaised
                border.color: Theme.border
                AppIcon { anchors.centerIn: parent; name: "bell"; size: 24; color: Theme.textMuted }
            }
            Item { width: 1; height: Theme.spacingXs }
            PlainText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: I18n.t("notifications.center.emptyTitle")
                color: Theme.text
                font.pixelSize: Theme.fontLarge
                font.weight: Font.DemiBold
            }
            PlainText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: I18n.t("notifications.center.emptyBody")
                color: Theme.textMuted
                font.pixelSize: Theme.fontBody
                wrapMode: Text.WordWrap
            }
        }
    }
}
