import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The bell at the left of the bottom rail: the unread count, and the notification center it
// opens and closes.
Item {
    id: launcher
    objectName: "notificationLauncher"
    // Hides the word beside the bell where the rail is narrow.
    property bool showTitle: true
    readonly property alias center: centerModel
    readonly property alias panelOpen: panel.visible

    implicitWidth: toggle.implicitWidth
    implicitHeight: toggle.implicitHeight

    function openPanel() { panel.open() }
    function closePanel() { panel.close() }

    NotificationCenterModel {
        id: centerModel
        language: I18n.locale
    }

    AbstractButton {
        id: toggle
        objectName: "notificationToggle"
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: 48
        leftPadding: Theme.spacingS
        rightPadding: launcher.showTitle ? Theme.spacingM : Theme.spacingS
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: centerModel.launcherLabel
        // Announced as a toggle that is on while the center is open.
        Accessible.role: Accessible.Button
        Accessible.checkable: true
        Accessible.checked: panel.visible
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        onClicked: panel.visible ? panel.close() : panel.open()

        AppToolTip {
            visible: toggle.hovered
            delay: 600
            text: centerModel.launcherLabel
        }

        contentItem: Row {
            spacing: Theme.spacingS
            Rectangle {
                width: 36; height: 36; radius: 12
                anchors.verticalCenter: parent.verticalCenter
                color: toggle.down ? Theme.surfaceHover : Theme.surfaceRaised
                border.color: panel.visible ? Theme.accent : Theme.border
                Item {
                    objectName: "notificationBell"
                    anchors.centerIn: parent
                    width: 18; height: 18
                    AppIcon {
                        anchors.fill: parent
                        name: "bell"
                        size: 18
                        color: centerModel.hasUnread || toggle.hovered ? Theme.text
                                                                       : Theme.textMuted
                    }
                    Rectangle {
                        objectName: "notificationBellDot"
                        visible: centerModel.hasUnread
                        anchors { right: parent.right; top: parent.top; rightMargin: -1
                                  topMargin: -1 }
                        width: 8; height: 8; radius: 4
                        color: Theme.accent
                        border.width: 1.5
                        border.color: Theme.surfaceRaised
                    }
                }
                CountBadge {
                    objectName: "notificationCount"
                    anchors { right: parent.right; top: parent.top; rightMargin: -6
                              topMargin: -6 }
                    text: centerModel.badgeText
                }
            }
            PlainText {
                visible: launcher.showTitle
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.t("notifications.center.title")
                color: toggle.hovered || panel.visible ? Theme.text : Theme.textMuted
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
            }
        }
        background: Rectangle {
            radius: Theme.radiusM
            color: toggle.hovered ? Theme.surfaceHover : "transparent"
            border.width: toggle.visualFocus ? 2 : 0
            border.color: Theme.focusRing
        }
    }

    NotificationCenterPanel {
        id: panel
        center: centerModel
        // Focus goes back to the bell, so the keyboard user stays where they were.
        onClosed: toggle.forceActiveFocus()
    }
}
