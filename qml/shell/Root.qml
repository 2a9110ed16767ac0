import QtQuick
import Parlino

// The root of the main window: the title bar, the connection banner while signed in, then the
// stage (sign-in view or workspace), with the toasts over everything, dialogs included.
Rectangle {
    id: root
    objectName: "root"
    width: 1280
    height: 800
    color: Theme.background

    TitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        z: 1
    }

    Loader {
        id: banner
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom }
        active: App.authenticated
        sourceComponent: ConnectionBanner {}
    }

    Item {
        id: stage
        objectName: App.authenticated ? "appStage" : "loginStage"
        anchors { left: parent.left; right: parent.right; top: banner.bottom; bottom: parent.bottom }

        Loader {
            id: stageLoader
            objectName: "stageLoader"
            anchors.fill: parent
            sourceComponent: App.authenticated ? workspacePage : signInView
        }
    }

    Component {
        id: workspacePage
        WorkspacePage {}
    }
    Component {
        id: signInView
        SignInView {}
    }

    // The frameless window's border: a press a few pixels from an edge or a corner hands the
    // pointer to the system's resize. A maximized window has no border to pull.
    readonly property int resizeBorder: 5
    readonly property int resizeCorner: 12

    component ResizeEdge: MouseArea {
        required property int edges
        readonly property bool sideways: (edges & (Qt.LeftEdge | Qt.RightEdge)) !== 0
        readonly property bool upDown: (edges & (Qt.TopEdge | Qt.BottomEdge)) !== 0
        z: 10
        // Hidden rather than disabled: a disabled MouseArea would still show its cursor.
        visible: !Host.maximized
        acceptedButtons: Qt.LeftButton
        cursorShape: !(sideways && upDown) ? (sideways ? Qt.SizeHorCursor : Qt.SizeVerCursor)
                   : (edges === (Qt.TopEdge | Qt.LeftEdge) || edges === (Qt.BottomEdge | Qt.RightEdge))
                     ? Qt.SizeFDiagCursor : Qt.SizeBDiagCursor
        // Where the system cannot resize, the press goes on to what lies underneath.
        onPressed: (mouse) => { mouse.accepted = Host.startResizing(edges) }
    }

    ResizeEdge {
        objectName: "resizeTop"
        edges: Qt.TopEdge
        height: root.resizeBorder
        anchors { top: parent.top; left: parent.left; right: parent.right
                  leftMargin: root.resizeCorner; rightMargin: root.resizeCorner }
    }
    ResizeEdge {
        objectName: "resizeBottom"
        edges: Qt.BottomEdge
        height: root.resizeBorder
        anchors { bottom: parent.bottom; left: parent.left; right: parent.right
                  leftMargin: root.resizeCorner; rightMargin: root.resizeCorner }
    }
    ResizeEdge {
        objectName: "resizeLeft"
        edges: Qt.LeftEdge
        width: root.resizeBorder
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom
                  topMargin: root.resizeCorner; bottomMargin: root.resizeCorner }
    }
    ResizeEdge {
        objectName: "resizeRight"
        edges: Qt.RightEdge
        width: root.resizeBorder
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom
                  topMargin: root.resizeCorner; bottomMargin: root.resizeCorner }
    }
    ResizeEdge {
        objectName: "resizeTopLeft"
        edges: Qt.TopEdge | Qt.LeftEdge
        width: root.resizeCorner; height: root.resizeCorner
        anchors { top: parent.top; left: parent.left }
    }
    ResizeEdge {
        objectName: "resizeTopRight"
        edges: Qt.TopEdge | Qt.RightEdge
        width: root.resizeCorner; height: root.resizeCorner
        anchors { top: parent.top; right: parent.right }
    }
    ResizeEdge {
        objectName: "resizeBottomLeft"
        edges: Qt.BottomEdge | Qt.LeftEdge
        width: root.resizeCorner; height: root.resizeCorner
        anchors { bottom: parent.bottom; left: parent.left }
    }
    ResizeEdge {
        objectName: "resizeBottomRight"
        edges: Qt.BottomEdge | Qt.RightEdge
        width: root.resizeCorner; height: root.resizeCorner
        anchors { bottom: parent.bottom; right: parent.right }
    }

    // Placed by itself in the window's overlay, above open dialogs.
    ToastStack {}
}
