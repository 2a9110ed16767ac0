import QtQuick
import QtQuick.Controls.Basic
import Parlino

// A tooltip whose text is shown literally: labels often carry a server's or a user's name.
ToolTip {
    id: tip
    padding: Theme.spacingS
    font.pixelSize: Theme.fontSmall + 1

    contentItem: PlainText {
        text: tip.text
        font: tip.font
        color: Theme.text
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        radius: Theme.radiusS
        color: Theme.surfaceRaised
        border.color: Theme.borderStrong
    }
}
