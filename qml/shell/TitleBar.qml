import QtQuick
import Parlino

// The frameless window's own title bar: brand, drag area and the three window buttons.
Rectangle {
    id: bar
    objectName: "titleBar"
    height: Theme.titleBarHeight
    color: Theme.background

    MouseArea {
        id: dragArea
        objectName: "titleBarDragArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        property point pressedAt
        property bool armed: false
        onPressed: (mouse) => { pressedAt = Qt.point(mouse.x, mouse.y); armed = true }
        onReleased: armed = false
        onExited: armed = false
        onPositionChanged: (mouse) => {
            if (armed && (Math.abs(mouse.x - pressedAt.x) >= 4 || Math.abs(mouse.y - pressedAt.y) >= 4)) {
                armed = false
                Host.startDragging()
            }
        }
        onDoubleClicked: Host.toggleMaximize()
    }

    Row {
        anchors { left: parent.left; leftMargin: Theme.spacingM; verticalCenter: parent.verticalCenter }
        spacing: Theme.spacingS
        BrandMark { size: 18; anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: Host.productName
            color: Theme.text
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Row {
        objectName: "windowButtons"
        visible: Host.desktopHost
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        IconButton {
            objectName: "minimizeButton"
            height: parent.height; width: 46
            iconName: "minimize"; label: "Küçült"
            background: Rectangle { color: parent.hovered ? Theme.surfaceHover : "transparent" }
            onClicked: Host.minimize()
        }
        IconButton {
            objectName: "maximizeButton"
            height: parent.height; width: 46
            iconName: Host.maximized ? "restore" : "maximize"
            label: Host.maximized ? "Eski boyuta getir" : "Büyüt"
            background: Rectangle { color: parent.hovered ? Theme.surfaceHover : "transparent" }
            onClicked: Host.toggleMaximize()
        }
        IconButton {
            objectName: "closeButton"
            height: parent.height; width: 46
            iconName: "close"; label: "Kapat"
            iconColor: hovered ? "#ffffff" : Theme.textMuted
            background: Rectangle { color: parent.hovered ? Theme.danger : "transparent" }
            onClicked: Host.close()
        }
    }
}
