import QtQuick
import Parlino

// The workspace's outcome notices, newest last; each leaves after the toast lifetime or a click.
Column {
    id: stack
    objectName: "workspaceToasts"
    spacing: Theme.spacingS
    property int nextId: 0

    function show(type, message) {
        notices.append({toastId: nextId++, type: type, message: message})
    }
    function removeToast(toastId) {
        for (let i = 0; i < notices.count; ++i) {
            if (notices.get(i).toastId === toastId) {
                notices.remove(i)
                return
            }
        }
    }

    ListModel { id: notices }

    Repeater {
        model: notices
        delegate: Toast {
            id: toast
            required property int toastId
            required property string type
            required property string message
            objectName: "toast_" + type
            tone: type === "error" ? "error" : "info"
            // The stack's own ToastStore brings the "OK"/"!"/"i" marks; here the tone shows it.
            Timer {
                running: true
                interval: Theme.toastLifetimeMs
                onTriggered: stack.removeToast(toast.toastId)
            }
            TapHandler { onTapped: stack.removeToast(toast.toastId) }
        }
    }
}
