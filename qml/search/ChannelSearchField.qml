import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The channel header's search text. While it holds more than blanks a clear button empties it
// (the host also drops the author filter then).
Rectangle {
    id: field
    objectName: "channelSearchField"
    property alias text: input.text
    property alias input: input
    signal cleared()
    signal edited()

    implicitWidth: 220
    implicitHeight: 32
    radius: Theme.radiusS
    color: input.activeFocus ? Theme.surfaceSunken : Theme.background
    border.width: input.activeFocus ? 2 : 1
    border.color: input.activeFocus ? Theme.focusRing
                : hover.hovered ? Theme.borderStrong : Theme.border

    HoverHandler { id: hover }

    AppIcon {
        id: glass
        anchors { left: parent.left; leftMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
        name: "search"
        size: 14
        color: Theme.textFaint
    }
    TextField {
        id: input
        objectName: "channelSearchInput"
        anchors { left: glass.right; right: clear.visible ? clear.left : parent.right
                  top: parent.top; bottom: parent.bottom; leftMargin: Theme.spacingXs
                  rightMargin: clear.visible ? 0 : Theme.spacingS }
        leftPadding: 2
        rightPadding: 2
        topPadding: 0
        bottomPadding: 0
        verticalAlignment: TextInput.AlignVCenter
        color: Theme.text
        selectionColor: Theme.accentStrong
        selectedTextColor: Theme.accentText
        font.pixelSize: Theme.fontSmall + 1
        Accessible.name: I18n.t("chat.search.placeholder")
        background: null
        onTextEdited: field.edited()
        Keys.onEscapePressed: (event) => {
            if (input.text.length === 0) {
                event.accepted = false
                return
            }
            field.cleared()
        }

        PlainText {
            objectName: "channelSearchPlaceholder"
            anchors { fill: parent; leftMargin: input.leftPadding }
            visible: input.length === 0 && input.preeditText.length === 0
            text: I18n.t("chat.search.placeholder")
            font: input.font
            color: Theme.textFaint
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
    IconButton {
        id: clear
        objectName: "channelSearchClear"
        anchors { right: parent.right; rightMargin: 2; verticalCenter: parent.verticalCenter }
        visible: input.text.trim().length > 0
        implicitWidth: 26
        implicitHeight: 26
        iconName: "close"
        iconSize: 12
        label: I18n.t("chat.search.clear")
        onClicked: field.cleared()
    }
}
