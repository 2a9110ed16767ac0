import QtQuick
import Parlino

// A dialog's opening lines: a small upper-case kicker, the title and an optional body.
Column {
    id: heading
    property string kicker
    property color kickerColor: Theme.accent
    property string title
    property string body

    spacing: Theme.spacingS

    PlainText {
        visible: heading.kicker.length > 0
        width: heading.width
        text: heading.kicker
        color: heading.kickerColor
        font.pixelSize: Theme.fontSmall
        font.weight: Font.Bold
        font.capitalization: Font.AllUppercase
        font.letterSpacing: 1.2
    }
    PlainText {
        width: heading.width
        text: heading.title
        color: Theme.text
        font.pixelSize: Theme.fontTitle
        font.weight: Font.Bold
        wrapMode: Text.WordWrap
    }
    PlainText {
        visible: heading.body.length > 0
        width: heading.width
        text: heading.body
        color: Theme.textMuted
        font.pixelSize: Theme.fontBody
        wrapMode: Text.WordWrap
        lineHeight: 1.25
    }
}
