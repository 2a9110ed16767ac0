import QtQuick
import Parlino

// A small rounded label: mode markers, document kinds.
Rectangle {
    id: pill
    property alias text: label.text
    property color tint: Theme.accent

    implicitWidth: label.implicitWidth + 2 * Theme.spacingM
    implicitHeight: label.implicitHeight + Theme.spacingXs * 2
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.35)

    PlainText {
        id: label
        anchors.centerIn: parent
        color: pill.tint
        font.pixelSize: Theme.fontSmall
        font.weight: Font.DemiBold
        font.letterSpacing: 0.4
    }
}
