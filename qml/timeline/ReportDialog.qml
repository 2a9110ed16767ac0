import QtQuick
import QtQuick.Controls.Basic
import Parlino

// A short note to the moderators about one message; it stays open while sending. A channel's
// report goes through its timeline; without one the note is handed out as reportSubmitted and
// the owner answers with finish.
AppDialog {
    id: dialog
    objectName: "reportDialog"
    property TimelineModel timeline: null
    property string messageId
    property bool sending: false
    readonly property int reasonLimit: 500

    signal reportSubmitted(string messageId, string reason)

    function finish(id: string, closes: bool) {
        if (id !== dialog.messageId)
            return
        dialog.sending = false
        if (closes)
            dialog.close()
    }
    function openFor(id: string) {
        messageId = id
        reason.text = ""
        sending = false
        open()
    }

    busy: sending
    onOpened: reason.forceActiveFocus()

    Connections {
        target: dialog.timeline
        function onReportFinished(id: string, closes: bool) { dialog.finish(id, closes) }
    }

    Column {
        width: parent.width
        spacing: Theme.spacingM
        DialogHeading {
            width: parent.width
            kicker: I18n.t("chat.report.kicker")
            kickerColor: Theme.danger
            title: I18n.t("chat.report.title")
            body: I18n.t("chat.report.body")
        }
        PlainText {
            text: I18n.t("chat.report.reasonLabel")
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall + 1
            font.weight: Font.DemiBold
        }
        Rectangle {
            width: parent.width
            height: 96
            radius: Theme.radiusM
            color: Theme.surfaceSunken
            border.color: reason.activeFocus ? Theme.focusRing : Theme.border
            TextArea {
                id: reason
                objectName: "reportReason"
                anchors.fill: parent
                enabled: !dialog.sending
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                color: Theme.text
                font.pixelSize: Theme.fontBody
                placeholderText: I18n.t("chat.report.placeholder")
                placeholderTextColor: Theme.textFaint
                background: null
                // The limit counts characters as typed; a longer paste is cut.
                onTextChanged: if (length > dialog.reasonLimit) remove(dialog.reasonLimit, length)
            }
        }
        Row {
            anchors.right: parent.right
            spacing: Theme.spacingS
            AppButton {
                tone: "secondary"
                text: I18n.t("common.cancel")
                enabled: !dialog.sending
                onClicked: dialog.close()
            }
            AppButton {
                objectName: "sendReport"
                tone: "danger"
                text: dialog.sending ? I18n.t("chat.report.submitting") : I18n.t("chat.report.submit")
                busy: dialog.sending
                onClicked: {
                    dialog.sending = true
                    if (dialog.timeline)
                        dialog.timeline.report(dialog.messageId, reason.text)
                    else
                        dialog.reportSubmitted(dialog.messageId, reason.text)
                }
            }
        }
    }
}
