import QtQuick

// One notice card; tone "error" or "info".
Rectangle {
    id: toast
    property string message
    property string tone: "info"

    width: Math.min(380, implicitWidth)
    implicitWidth: label.implicitWidth + 2 * Theme.spacingL + 12
    implicitHeight: Math.max(44, label.implicitHeight + 2 * Theme.spacingM)
    radius: Theme.radiusM
    color: Theme.surfaceRaised
    border.color: tone === "error" ? Theme.danger : Theme.border
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    Rectangle {
        width: 4
        radius: 2
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; margins: 8 }
        color: toast.tone === "error" ? Theme.danger : Theme.accent
    }
    Text {
        id: label
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                  leftMargin: Theme.spacingL + 6; rightMargin: Theme.spacingL }
        text: toast.message
        color: Theme.text
        font.pixelSize: Theme.fontBody
        wrapMode: Text.WordWrap
    }
}
