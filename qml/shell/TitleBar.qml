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
        PlainText {
            text: Host.productName
            color: Theme.text
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    // Square like the bar itself; the ring inside shows where keyboard focus is.
    component WindowButton: IconButton {
        id: windowButton
        height: parent ? parent.height : Theme.titleBarHeight
        width: 46
        background: Rectangle {
            color: windowButton.down ? Qt.darker(windowButton.hoverFill, 1.15)
                 : windowButton.hovered ? windowButton.hoverFill : "transparent"
            Rectangle {
                objectName: "focusRing"
                anchors { fill: parent; margins: 3 }
                radius: Theme.radiusS
                color: "transparent"
                border.width: 2
                border.color: Theme.focusRing
                visible: windowButton.visualFocus
            }
        }
    }

    Row {
        objectName: "windowButtons"
        visible: Host.desktopHost
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        WindowButton {
            objectName: "minimizeButton"
            iconName: "minimize"; label: "Küçült"
            onClicked: Host.minimize()
        }
        WindowButton {
            objectName: "maximizeButton"
            iconName: Host.maximized ? "restore" : "maximize"
            label: Host.maximized ? "Eski boyuta getir" : "Büyüt"
            onClicked: Host.toggleMaximize()
        }
        WindowButton {
            objectName: "closeButton"
            iconName: "close"; label: "Kapat"
            hoverFill: Theme.danger
            iconColor: hovered ? "#ffffff" : Theme.textMuted
            onClicked: Host.close()
        }
    }
}
