import QtQuick
import Parlino

// The root of the main window: title bar over the active page.
Rectangle {
    id: root
    objectName: "root"
    width: 1280
    height: 800
    color: Theme.background

    TitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
    }

    Item {
        id: page
        objectName: "page"
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }

        LoadingCard { anchors.centerIn: parent }
    }
}
