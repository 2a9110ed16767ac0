import QtQuick
import Parlino

// The friends panel's compact button: the column is narrow and holds several per row. While busy
// it shows its busy text and takes no clicks.
AppButton {
    id: button
    property string label
    property string busyLabel

    text: busy && busyLabel.length > 0 ? busyLabel : label
    implicitHeight: 30
    leftPadding: Theme.spacingM
    rightPadding: Theme.spacingM
    font.pixelSize: Theme.fontSmall
    Accessible.name: text
}
