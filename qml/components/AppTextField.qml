import QtQuick
import QtQuick.Controls.Basic
import Parlino

// Single-line input with a label above and a hint or an error line below.
Column {
    id: root
    property alias text: field.text
    // Drawn by our own plain text: a placeholder may hold a server's name.
    property string placeholderText
    property alias echoMode: field.echoMode
    property alias maximumLength: field.maximumLength
    property alias inputMethodHints: field.inputMethodHints
    property alias field: field
    property string label
    // What assistive technology calls the field; the visible label unless told otherwise.
    property string accessibleName: label
    property string hint
    property string error

    spacing: Theme.spacingXs
    signal accepted()
    signal textEdited()

    function focusField() { field.forceActiveFocus(Qt.TabFocusReason); field.selectAll() }

    PlainText {
        visible: root.label.length > 0
        text: root.label
        color: field.activeFocus ? Theme.text : Theme.textMuted
        font.pixelSize: Theme.fontSmall + 1
        font.weight: Font.DemiBold
    }
    TextField {
        id: field
        width: root.width
        implicitHeight: 42
        color: Theme.text
        selectionColor: Theme.accentStrong
        selectedTextColor: Theme.accentText
        font.pixelSize: Theme.fontBody
        leftPadding: Theme.spacingM
        rightPadding: Theme.spacingM
        hoverEnabled: true
        activeFocusOnTab: true
        Accessible.name: root.accessibleName
        Accessible.description: root.error.length > 0 ? root.error : root.hint
        onAccepted: root.accepted()
        onTextEdited: root.textEdited()

        PlainText {
            objectName: "placeholder"
            x: field.leftPadding
            y: field.topPadding
            width: field.width - field.leftPadding - field.rightPadding
            height: field.height - field.topPadding - field.bottomPadding
            visible: field.length === 0 && field.preeditText.length === 0
            text: root.placeholderText
            font: field.font
            color: Theme.textFaint
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        AppToolTip {
            visible: root.hint.length > 0 && field.hovered
            delay: 700
            text: root.hint
        }
        background: Rectangle {
            radius: Theme.radiusS
            color: field.activeFocus ? Theme.surfaceSunken : Theme.background
            border.width: field.activeFocus || root.error.length > 0 ? 2 : 1
            border.color: root.error.length > 0 ? Theme.danger
                        : field.activeFocus ? Theme.focusRing
                        : field.hovered ? Theme.borderStrong : Theme.border
            Behavior on border.color { ColorAnimation { duration: 120 } }
        }
    }
    PlainText {
        visible: text.length > 0
        width: root.width
        text: root.error.length > 0 ? root.error : root.hint
        color: root.error.length > 0 ? Theme.danger : Theme.textFaint
        font.pixelSize: Theme.fontSmall
        wrapMode: Text.WordWrap
    }
}
