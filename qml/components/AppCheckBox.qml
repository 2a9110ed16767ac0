import QtQuick
import QtQuick.Controls.Basic
import Parlino

// Check box with the theme's focus ring; Space toggles it.
CheckBox {
    id: control
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 0
    spacing: Theme.spacingS
    Accessible.name: text

    indicator: Rectangle {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 20
        implicitHeight: 20
        radius: 5
        color: control.checked ? Theme.accent : (control.hovered ? Theme.surfaceHover : Theme.background)
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.focusRing
                    : control.checked ? Theme.accent : Theme.borderStrong
        Behavior on color { ColorAnimation { duration: 120 } }
        AppIcon {
            anchors.centerIn: parent
            visible: control.checked
            name: "check"
            size: 16
            color: Theme.background
        }
    }
    contentItem: PlainText {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        color: Theme.text
        font.pixelSize: Theme.fontBody
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }
}
