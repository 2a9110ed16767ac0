import QtQuick
import Parlino

// Slash commands matching what is typed; pressing one applies it without leaving the input.
Rectangle {
    id: list
    objectName: "commandSuggestions"
    property var suggestions: []
    property int highlight: 0
    signal picked(int row)

    Accessible.role: Accessible.List
    Accessible.name: I18n.t("chat.slashSuggestions.aria")
    implicitHeight: column.implicitHeight + 2 * Theme.spacingS
    radius: Theme.radiusM
    color: Theme.surfaceRaised
    border.color: Theme.border

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.spacingS }
        spacing: 2
        PlainText {
            leftPadding: Theme.spacingS
            text: I18n.t("chat.slashSuggestions.title")
            color: Theme.textFaint
            font.pixelSize: Theme.fontSmall - 1
            font.weight: Font.Bold
            font.capitalization: Font.AllUppercase
        }
        // qmllint disable unqualified
        Repeater {
            model: list.suggestions
            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                width: column.width
                height: 48
                radius: Theme.radiusS
                color: index === list.highlight ? Theme.surfaceHover : "transparent"
                Rectangle {
                    id: badge
                    anchors { left: parent.left; leftMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
                    width: 28; height: 28; radius: 14
                    color: Theme.accentSoft
                    clip: true
                    Image {
                        id: botAvatar
                        anchors.fill: parent
                        visible: status === Image.Ready
                        source: row.modelData.botAvatarUrl || ""
                        sourceSize.width: 56
                        sourceSize.height: 56
                        asynchronous: true
                    }
                    PlainText {
                        visible: !botAvatar.visible
                        anchors.centerIn: parent
                        text: row.modelData.initial
                        color: Theme.accent
                        font.weight: Font.Bold
                    }
                }
                Column {
                    anchors { left: badge.right; leftMargin: Theme.spacingS; right: parent.right
                              verticalCenter: parent.verticalCenter }
                    PlainText {
                        width: parent.width
                        text: "/" + row.modelData.name + "  ·  " + row.modelData.botDisplayName
                              + "  ·  " + row.modelData.syntax
                        color: Theme.text
                        font.pixelSize: Theme.fontSmall
                        elide: Text.ElideRight
                    }
                    PlainText {
                        width: parent.width
                        text: row.modelData.description
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSmall - 1
                        elide: Text.ElideRight
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    // Pressing, not clicking: the input keeps its focus.
                    onPressed: (mouse) => { mouse.accepted = true; list.picked(row.index) }
                }
            }
        }
        // qmllint enable unqualified
    }
}
