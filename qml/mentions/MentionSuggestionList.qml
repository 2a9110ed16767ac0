import QtQuick
import Parlino

// The mention suggestions of an editor: users, then roles, each block under its title. A press
// applies the item while the input keeps the keyboard.
Rectangle {
    id: root
    property MentionEditor editor
    signal applied()

    function choose(row) {
        root.applied()
        if (root.editor)
            root.editor.applySuggestion(row)
    }

    objectName: "mentionSuggestionList"
    implicitHeight: Math.min(list.contentHeight, 280) + 2 * Theme.spacingXs
    color: Theme.surfaceRaised
    radius: Theme.radiusM
    border.color: Theme.border
    Accessible.role: Accessible.List
    Accessible.name: "Etiketleme önerileri"

    ListView {
        id: list
        objectName: "mentionSuggestionRows"
        anchors.fill: parent
        anchors.margins: Theme.spacingXs
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.editor ? root.editor.suggestions : null
        currentIndex: root.editor ? root.editor.highlightedIndex : -1
        onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)

        section.property: "section"
        section.delegate: PlainText {
            required property string section
            width: ListView.view.width
            topPadding: Theme.spacingXs
            bottomPadding: 2
            leftPadding: Theme.spacingS
            text: section
            color: Theme.textFaint
            font.pixelSize: Theme.fontSmall - 1
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 0.6
        }

        delegate: MentionSuggestionItem {
            width: ListView.view.width
        }

        // A press, not a click, applies: the input must not lose the keyboard in between. On the
        // list itself (not in the rows) so that the row under the pointer is found at once.
        MouseArea {
            parent: list
            anchors.fill: parent
            onPressed: (mouse) => {
                const row = list.indexAt(mouse.x + list.contentX, mouse.y + list.contentY)
                if (row >= 0)
                    root.choose(row)
                else
                    mouse.accepted = false
            }
        }
    }
}
