import QtQuick
import Parlino

// A menu row that takes no room while hidden, with an optional check mark or busy mark.
AppMenuItem {
    id: entry
    // "" none, "check" a check mark, "busy" the running mark.
    property string mark
    property bool shown: true

    visible: shown
    height: shown ? implicitHeight : 0

    AppIcon {
        visible: entry.mark === "check"
        anchors { right: parent.right; rightMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
        name: "check"
        size: 14
        color: Theme.accent
    }
    PlainText {
        visible: entry.mark === "busy"
        anchors { right: parent.right; rightMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
        text: "…"
        color: Theme.textMuted
    }
}
