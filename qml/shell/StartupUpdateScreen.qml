import QtQuick
import Parlino

// Covers the stage while the startup update gate is up: checking, downloading, or failed.
Rectangle {
    id: screen
    objectName: "startupUpdateScreen"
    required property StartupUpdateModel gate

    color: Theme.background

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(520, screen.width - 2 * Theme.spacingXl)
        height: column.implicitHeight + 2 * Theme.spacingXxl
        radius: Theme.radiusL
        color: Theme.surface
        border.color: Theme.border

        Column {
            id: column
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.spacingXxl }
            spacing: Theme.spacingL

            BrandMark { size: 48 }

            PlainText {
                objectName: "startupUpdateTitle"
                width: parent.width
                text: screen.gate.title
                color: Theme.text
                font.pixelSize: Theme.fontDisplay
                font.weight: Font.Bold
                wrapMode: Text.WordWrap
            }
            PlainText {
                objectName: "startupUpdateDetail"
                width: parent.width
                text: screen.gate.detail
                color: Theme.textMuted
                font.pixelSize: Theme.fontBody
                wrapMode: Text.WordWrap
                lineHeight: 1.25
            }

            Rectangle {
                id: track
                objectName: "startupUpdateBar"
                width: parent.width
                height: 8
                radius: 4
                color: Theme.surfaceSunken
                clip: true
                Rectangle {
                    visible: screen.gate.barPercent >= 0
                    width: track.width * Math.min(100, screen.gate.barPercent) / 100
                    height: parent.height
                    radius: 4
                    color: screen.gate.phase === "error" ? Theme.danger : Theme.accent
                }
                // Progress not known yet: a segment sweeping across.
                Rectangle {
                    id: sweep
                    visible: screen.gate.barPercent < 0
                    width: track.width * 0.3
                    height: parent.height
                    radius: 4
                    color: Theme.accent
                    opacity: 0.8
                    NumberAnimation on x {
                        running: sweep.visible
                        from: -sweep.width
                        to: track.width
                        duration: 1400
                        loops: Animation.Infinite
                    }
                }
            }

            PlainText {
                objectName: "startupUpdateMeta"
                width: parent.width
                text: screen.gate.meta
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
                wrapMode: Text.WordWrap
            }

            Row {
                spacing: Theme.spacingS
                visible: screen.gate.canRetry || screen.gate.canSkip
                AppButton {
                    objectName: "startupUpdateRetry"
                    visible: screen.gate.canRetry
                    text: I18n.t("common.retry")
                    onClicked: screen.gate.retry()
                }
                AppButton {
                    objectName: "startupUpdateSkip"
                    visible: screen.gate.canSkip
                    tone: "secondary"
                    text: I18n.t("app.updater.skip")
                    onClicked: screen.gate.skip()
                }
            }
        }
    }
}
