import QtQuick
import Parlino

// Message text given in token form: mentions as name pills (a user's opens the member popout),
// web addresses as links that ask for confirmation before opening; everything else exactly as
// typed. `decodeMentions` off (direct messages) leaves tokens as typed.
Item {
    id: root
    property string content
    property bool decodeMentions: true
    property color color: Theme.text
    property int pixelSize: Theme.fontBody
    readonly property bool rich: formatter.rich

    objectName: "mentionText"
    // Wrapped to the width it is given; only its height follows the text.
    implicitHeight: formatter.rich ? richText.implicitHeight : plainText.implicitHeight

    MessageTextModel {
        id: formatter
        content: root.content
        decodeMentions: root.decodeMentions
        linkColor: String(Theme.accent)
        mentionColor: String(Theme.accent)
    }

    PlainText {
        id: plainText
        objectName: "mentionTextPlain"
        width: root.width
        visible: !formatter.rich
        text: formatter.plainText
        color: root.color
        font.pixelSize: root.pixelSize
        font.family: Theme.fontFamily
        wrapMode: Text.Wrap
    }

    Text {
        id: richText
        objectName: "mentionTextRich"
        width: root.width
        visible: formatter.rich
        // Only ever our own markup: every piece of the message in it is escaped. Plain messages,
        // most of them, never need the rich text document.
        textFormat: formatter.rich ? Text.RichText : Text.PlainText
        text: formatter.rich ? formatter.html : ""
        color: root.color
        font.pixelSize: root.pixelSize
        font.family: Theme.fontFamily
        wrapMode: Text.Wrap
        onLinkActivated: (link) => {
            // The member popout opens at the pointer (window coordinates).
            const at = richText.mapToItem(null, pointer.point.position.x,
                                          pointer.point.position.y)
            formatter.activate(link, Qt.rect(at.x, at.y, 1, 1))
        }

        HoverHandler {
            id: pointer
            cursorShape: richText.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.IBeamCursor
        }
    }
}
