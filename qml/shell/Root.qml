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

    StartupUpdateModel { id: updateGate }

    Loader {
        id: banner
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom }
        active: App.authenticated && !updateGate.shown
        sourceComponent: ConnectionBanner {}
    }

    Item {
        id: stage
        objectName: updateGate.shown ? "updateStage" : App.authenticated ? "appStage" : "loginStage"
        anchors { left: parent.left; right: parent.right; top: banner.bottom; bottom: parent.bottom }

        Loader {
            id: stageLoader
            objectName: "stageLoader"
            anchors.fill: parent
            // By address, not by type: the workspace's views are compiled and loaded only once
            // someone signs in, and the sign-in view's only while nobody is. While the update
            // gate is up, neither is mounted.
            active: !updateGate.shown
            source: App.authenticated ? "WorkspacePage.qml" : "../auth/SignInView.qml"
        }

        StartupUpdateScreen {
            anchors.fill: parent
            visible: updateGate.shown
            gate: updateGate
        }
    }

    // The frameless window's border: a press a few pixels from an edge or a corner hands the
    // pointer to the system's resize. A maximized window has no border to pull.
    Repeater {
        model: [Qt.TopEdge, Qt.BottomEdge, Qt.LeftEdge, Qt.RightEdge,
                Qt.TopEdge | Qt.LeftEdge, Qt.TopEdge | Qt.RightEdge,
                Qt.BottomEdge | Qt.LeftEdge, Qt.BottomEdge | Qt.RightEdge]
        delegate: MouseArea {
            required property int modelData
            readonly property int edges: modelData
            readonly property bool atTop: (edges & Qt.TopEdge) !== 0
            readonly property bool atBottom: (edges & Qt.BottomEdge) !== 0
            readonly property bool atLeft: (edges & Qt.LeftEdge) !== 0
            readonly property bool atRight: (edges & Qt.RightEdge) !== 0
            readonly property bool corner: (atTop || atBottom) && (atLeft || atRight)
            readonly property int border: 5
            readonly property int cornerSize: 12

            objectName: "resize" + (atTop ? "Top" : "") + (atBottom ? "Bottom" : "")
                        + (atLeft ? "Left" : "") + (atRight ? "Right" : "")
            // Sides run between the corners; corners are squares.
            width: corner ? cornerSize : (atLeft || atRight) ? border : parent.width - 2 * cornerSize
            height: corner ? cornerSize : (atTop || atBottom) ? border : parent.height - 2 * cornerSize
            x: atLeft ? 0 : atRight ? parent.width - width : cornerSize
            y: atTop ? 0 : atBottom ? parent.height - height : cornerSize
            z: 10
            // Hidden rather than disabled: a disabled MouseArea would still show its cursor.
            visible: !Host.maximized
            acceptedButtons: Qt.LeftButton
            cursorShape: !corner ? ((atLeft || atRight) ? Qt.SizeHorCursor : Qt.SizeVerCursor)
                       : (atTop === atLeft) ? Qt.SizeFDiagCursor : Qt.SizeBDiagCursor
            // Where the system cannot resize, the press goes on to what lies underneath.
            onPressed: (mouse) => { mouse.accepted = Host.startResizing(edges) }
        }
    }

    // Links waiting for the user's word, over whatever the stage shows.
    LinkPrompts {}

    // Placed by itself in the window's overlay, above open dialogs.
    ToastStack {}
}
