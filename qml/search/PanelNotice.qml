import QtQuick
import Parlino

// What a side panel's body says instead of a list: a waiting or empty line, or, with a title,
// why the list could not be loaded.
Column {
    id: notice
    property string title
    property string text
    property bool failure: false

    spacing: Theme.spacingXs
    topPadding: Theme.spacingL
    bottomPadding: Theme.spacingL
    leftPadding: Theme.spacingL
    rightPadding: Theme.spacingL

    PlainText {
        visible: notice.title.length > 0
        width: notice.width - notice.leftPadding - notice.rightPadding
        text: notice.title
        color: notice.failure ? Theme.danger : Theme.text
        font.pixelSize: Theme.fontBody
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
    }
    PlainText {
        width: notice.width - notice.leftPadding - notice.rightPadding
        text: notice.text
        color: Theme.textMuted
        font.pixelSize: Theme.fontBody - 1
        wrapMode: Text.Wrap
        lineHeight: 1.2
    }
}
