import QtQuick
import QtQuick.Controls.Basic
import Parlino

// Text button in three tones: primary, secondary, danger.
Button {
    id: control
    property string tone: "primary"
    property bool busy: false

    readonly property color fill: tone === "primary" ? Theme.accent
                                : tone === "danger" ? Theme.danger : Theme.surfaceRaised
    readonly property color fillHover: tone === "primary" ? Theme.accentStrong
                                     : tone === "danger" ? Theme.dangerHover : Theme.surfaceHover
    readonly property color ink: tone === "primary" ? Theme.accentText
                               : tone === "danger" ? "#ffffff" : Theme.text

    enabled: !busy
    implicitHeight: 38
    leftPadding: Theme.spacingL
    rightPadding: Theme.spacingL
    font.pixelSize: Theme.fontBody
    font.weight: Font.DemiBold
    focusPolicy: Qt.StrongFocus

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: PlainText {
        text: control.text
        font: control.font
        color: control.ink
        opacity: control.enabled ? 1 : 0.55
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: Theme.radiusS
        color: control.down ? Qt.darker(control.fillHover, 1.1)
             : control.hovered ? control.fillHover : control.fill
        opacity: control.enabled ? 1 : 0.55
        border.width: control.visualFocus ? 2 : (control.tone === "secondary" ? 1 : 0)
        border.color: control.visualFocus ? Theme.focusRing : Theme.border
    }
}
