import QtQuick
import QtQuick.Controls.Basic
import Parlino

// A side card of the member menu: the member's name, a help line and rows to pick; the rows are
// disabled while one runs.
Rectangle {
    id: submenu
    property string heading
    property string help
    // {id, label, detail, color (or ""), checked, busy}
    property var rows: []
    property bool busy: false
    signal picked(string id)

    width: 260
    implicitHeight: column.implicitHeight + 2 * Theme.spacingS
    radius: Theme.radiusM
    color: Theme.surfaceRaised
    border.color: Theme.borderStrong

    Column {
        id: column
        x: Theme.spacingS
        y: Theme.spacingS
        width: submenu.width - 2 * Theme.spacingS
        spacing: Theme.spacingXs
        PlainText {
            width: parent.width
            text: submenu.heading
            color: Theme.text
            font.pixelSize: Theme.fontBody
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        PlainText {
            width: parent.width
            text: submenu.help
            color: Theme.textFaint
            font.pixelSize: Theme.fontSmall
            wrapMode: Text.WordWrap
        }
        // The delegate reads this file's ids; qmllint cannot follow ids into it.
        // qmllint disable unqualified
        Repeater {
            model: submenu.rows
            delegate: AbstractButton {
                id: row
                required property var modelData
                objectName: "submenuRow_" + modelData.id
                width: column.width
                height: 36
                enabled: !submenu.busy
                hoverEnabled: true
                Accessible.name: modelData.label
                onClicked: submenu.picked(modelData.id)
                background: Rectangle {
                    radius: Theme.radiusS
                    color: row.hovered ? Theme.surfaceHover : "transparent"
                }
                contentItem: Row {
                    spacing: Theme.spacingS
                    leftPadding: Theme.spacingXs
                    opacity: row.enabled ? 1 : 0.6
                    Rectangle {
                        visible: row.modelData.checkable
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        radius: 4
                        color: row.modelData.checked ? Theme.accent : "transparent"
                        border.color: row.modelData.checked ? Theme.accent : Theme.borderStrong
                        AppIcon {
                            anchors.centerIn: parent
                            visible: row.modelData.checked && !row.modelData.busy
                            name: "check"
                            size: 12
                            color: Theme.accentText
                        }
                        PlainText {
                            anchors.centerIn: parent
                            visible: row.modelData.busy
                            text: "…"
                            color: Theme.text
                            font.pixelSize: Theme.fontSmall
                        }
                    }
                    Rectangle {
                        visible: row.modelData.color.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        width: 10
                        height: 10
                        radius: 5
                        color: row.modelData.color.length > 0 ? row.modelData.color : "transparent"
                    }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.label
                        color: row.modelData.color.length > 0 ? row.modelData.color : Theme.text
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.Medium
                        width: Math.min(implicitWidth, 130)
                        elide: Text.ElideRight
                    }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.busy && !row.modelData.checkable ? "…"
                                                                            : row.modelData.detail
                        color: Theme.textFaint
                        font.pixelSize: Theme.fontSmall
                    }
                }
            }
        }
        // qmllint enable unqualified
    }
}
