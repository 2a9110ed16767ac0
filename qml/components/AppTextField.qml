import QtQuick
import QtQuick.Controls.Basic

// Single-line input with a label above and an optional error line below.
Column {
    id: root
    property alias text: field.text
    property alias placeholderText: field.placeholderText
    property alias echoMode: field.echoMode
    property alias field: field
    property string label
    property string error

    spacing: Theme.spacingXs
    signal accepted()

    Text {
        visible: root.label.length > 0
        text: root.label
        color: Theme.textMuted
        font.pixelSize: Theme.fontSmall
        font.weight: Font.DemiBold
        font.capitalization: Font.AllUppercase
    }
    TextField {
        id: field
        width: root.width
        implicitHeight: 40
        color: Theme.text
        placeholderTextColor: Theme.textFaint
        selectionColor: Theme.accentStrong
        selectedTextColor: Theme.accentText
        font.pixelSize: Theme.fontBody
        leftPadding: Theme.spacingM
        rightPadding: Theme.spacingM
        onAccepted: root.accepted()
        background: Rectangle {
            radius: Theme.radiusS
            color: Theme.background
            border.width: field.activeFocus ? 2 : 1
            border.color: root.error.length > 0 ? Theme.danger
                        : field.activeFocus ? Theme.focusRing : Theme.border
        }
    }
    Text {
        visible: root.error.length > 0
        width: root.width
        text: root.error
        color: Theme.danger
        font.pixelSize: Theme.fontSmall
        wrapMode: Text.WordWrap
    }
}
