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

    // Placed by itself in the window's overlay, above open dialogs.
    ToastStack {}
}
