import QtQuick
import Parlino

// One notice card: "success", "error" or "info", marked "OK", "!" or "i".
Rectangle {
    id: toast
    property string message
    property int tone: ToastKind.Info
    readonly property color toneColor: tone === ToastKind.Error ? Theme.danger
                                     : tone === ToastKind.Success ? Theme.success : Theme.accent

    implicitWidth: Math.min(380, Math.ceil(label.implicitWidth) + badge.width + 2 * Theme.spacingM
                                 + Theme.spacingL + 2)
    implicitHeight: Math.max(48, label.implicitHeight + 2 * Theme.spacingM)
    radius: Theme.radiusM
    color: Theme.surfaceRaised
    border.color: Qt.rgba(toneColor.r, toneColor.g, toneColor.b, 0.45)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    Rectangle {
        id: badge
        width: 26
        height: 26
        radius: 13
        anchors { left: parent.left; leftMargin: Theme.spacingM; verticalCenter: parent.verticalCenter }
        color: Qt.rgba(toast.toneColor.r, toast.toneColor.g, toast.toneColor.b, 0.16)
        PlainText {
            objectName: "toastIcon"
            anchors.centerIn: parent
            text: toast.tone === ToastKind.Success ? "OK" : toast.tone === ToastKind.Error ? "!" : "i"
            color: toast.toneColor
            font.pixelSize: toast.tone === ToastKind.Success ? 10 : Theme.fontBody
            font.weight: Font.Bold
        }
    }
    PlainText {
        id: label
        anchors { left: badge.right; right: parent.right; verticalCenter: parent.verticalCenter
                  leftMargin: Theme.spacingM; rightMargin: Theme.spacingL }
        text: toast.message
        color: Theme.text
        font.pixelSize: Theme.fontBody
        wrapMode: Text.WordWrap
    }
}
