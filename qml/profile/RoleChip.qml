import QtQuick
import Parlino

// A role: a dot in its colour and its name.
Rectangle {
    id: chip
    property string name
    property color tint

    implicitWidth: row.implicitWidth + 2 * Theme.spacingS
    implicitHeight: 24
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.14)
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.45)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Theme.spacingXs
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: chip.tint
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.name
            color: Theme.text
            font.pixelSize: Theme.fontSmall
            font.weight: Font.DemiBold
        }
    }
}
