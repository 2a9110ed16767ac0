pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Parlino

// Whose messages the search looks at: everyone, or one member of the server. The choice opens a
// list under the button.
Item {
    id: filter
    // {userId, label} per member, in the order to show.
    property var authors: []
    property string currentId
    property string currentLabel
    signal picked(string userId)

    implicitHeight: button.implicitHeight

    PlainText {
        id: caption
        anchors { left: parent.left; verticalCenter: button.verticalCenter }
        text: I18n.t("chat.search.authorFilter")
        color: Theme.textMuted
        font.pixelSize: Theme.fontSmall
        font.weight: Font.DemiBold
    }

    AbstractButton {
        id: button
        objectName: "authorFilterButton"
        anchors { left: caption.right; leftMargin: Theme.spacingS; right: parent.right }
        implicitHeight: 30
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.ComboBox
        Accessible.name: I18n.t("chat.search.authorFilter")
        Accessible.description: filter.currentLabel
        onClicked: chooser.open()
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Keys.onSpacePressed: clicked()

        background: Rectangle {
            radius: Theme.radiusS
            color: button.hovered ? Theme.surfaceHover : Theme.background
            border.width: button.visualFocus ? 2 : 1
            border.color: button.visualFocus ? Theme.focusRing : Theme.border
        }
        PlainText {
            objectName: "authorFilterLabel"
            anchors { left: parent.left; leftMargin: Theme.spacingS; right: chevron.left
                      rightMargin: Theme.spacingXs; verticalCenter: parent.verticalCenter }
            text: filter.currentLabel
            color: Theme.text
            font.pixelSize: Theme.fontSmall + 1
            elide: Text.ElideRight
        }
        AppIcon {
            id: chevron
            anchors { right: parent.right; rightMargin: Theme.spacingS
                      verticalCenter: parent.verticalCenter }
            name: "chevron-down"
            size: 14
            color: Theme.textMuted
        }
    }

    Popup {
        id: chooser
        objectName: "authorChooser"
        parent: button
        y: button.height + 4
        width: button.width
        height: Math.min(list.contentHeight + topPadding + bottomPadding, 260)
        padding: Theme.spacingXs
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onOpened: list.forceActiveFocus()

        background: Rectangle {
            radius: Theme.radiusM
            color: Theme.surfaceRaised
            border.color: Theme.borderStrong
        }

        ListView {
            id: list
            objectName: "authorChoices"
            anchors.fill: parent
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: true
            model: [{userId: "", label: I18n.t("chat.search.allUsers")}].concat(filter.authors)
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            Keys.onReturnPressed: list.pickCurrent()
            Keys.onEnterPressed: list.pickCurrent()
            function pickCurrent() {
                const current = list.currentItem as AuthorChoice
                if (current)
                    current.clicked()
            }
            delegate: AuthorChoice {
                id: row
                width: ListView.view.width
                selected: row.modelData.userId === filter.currentId
                highlighted: row.ListView.isCurrentItem
                onClicked: {
                    chooser.close()
                    filter.picked(row.modelData.userId)
                }
            }
        }
    }
}
