pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Parlino

// The full text of one agreement. Escape, Close or a click outside closes it.
AppDialog {
    id: dialog
    objectName: "legalDocumentDialog"
    required property SignInViewModel model
    readonly property var document: model.openDocument

    preferredWidth: 640
    // As tall as the document needs, up to the window; the sections scroll beyond that.
    height: Math.min(head.implicitHeight + sections.implicitHeight + 2 * Theme.spacingL
                     + footer.height + 2, (parent ? parent.height : 600) - 2 * Theme.spacingXl)
    padding: 0

    // The model decides what is open; closing here tells it.
    Connections {
        target: dialog.model
        function onOpenDocumentChanged() {
            if (dialog.document.slug !== undefined)
                dialog.open()
            else
                dialog.close()
        }
    }
    onClosed: model.closeDocument()
    onOpened: closeButton.forceActiveFocus(Qt.TabFocusReason)

    Column {
        width: parent.width
        height: parent.height
        spacing: 0
        clip: true

        Column {
            id: head
            width: parent.width
            padding: Theme.spacingXl
            bottomPadding: Theme.spacingL
            spacing: Theme.spacingS
            Pill {
                visible: text.length > 0
                text: dialog.document.eyebrow || ""
            }
            PlainText {
                objectName: "legalDocumentTitle"
                width: head.width - 2 * Theme.spacingXl
                text: dialog.document.title || ""
                color: Theme.text
                font.pixelSize: Theme.fontTitle + 2
                font.weight: Font.Bold
                wrapMode: Text.WordWrap
            }
            PlainText {
                width: head.width - 2 * Theme.spacingXl
                text: dialog.document.summary || ""
                color: Theme.textMuted
                font.pixelSize: Theme.fontBody
                wrapMode: Text.WordWrap
            }
            PlainText {
                text: {
                    const value = dialog.document.updatedAt || ""
                    const formatted = I18n.formatDate(value, {}, I18n.locale)
                    return I18n.t("login.legal.version", { value: formatted.length > 0 ? formatted : value })
                }
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
            }
        }

        Rectangle { width: parent.width; height: 1; color: Theme.border }

        ScrollView {
            id: scroller
            width: parent.width
            height: Math.max(0, dialog.height - head.implicitHeight - footer.height - 2)
            clip: true
            contentWidth: availableWidth

            Column {
                id: sections
                x: Theme.spacingXl
                y: Theme.spacingL
                width: scroller.availableWidth - 2 * Theme.spacingXl
                spacing: Theme.spacingM
                Repeater {
                    model: dialog.document.sections || []
                    delegate: Rectangle {
                        id: section
                        required property var modelData
                        width: sections.width
                        height: sectionColumn.implicitHeight + 2 * Theme.spacingL
                        radius: Theme.radiusM
                        color: Theme.surfaceSunken
                        border.color: Theme.border
                        Column {
                            id: sectionColumn
                            anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.spacingL }
                            spacing: Theme.spacingS
                            PlainText {
                                width: parent.width
                                text: section.modelData.title
                                color: Theme.text
                                font.pixelSize: Theme.fontLarge
                                font.weight: Font.DemiBold
                                wrapMode: Text.WordWrap
                            }
                            Repeater {
                                model: section.modelData.paragraphs
                                delegate: PlainText {
                                    required property string modelData
                                    width: sectionColumn.width
                                    text: modelData
                                    color: Theme.textMuted
                                    font.pixelSize: Theme.fontBody
                                    lineHeight: 1.3
                                    wrapMode: Text.WordWrap
                                }
                            }
                            Repeater {
                                model: section.modelData.bullets
                                delegate: Row {
                                    required property string modelData
                                    width: sectionColumn.width
                                    spacing: Theme.spacingS
                                    PlainText { text: "•"; color: Theme.accent; font.pixelSize: Theme.fontBody }
                                    PlainText {
                                        width: parent.width - Theme.spacingL
                                        text: parent.modelData
                                        color: Theme.textMuted
                                        font.pixelSize: Theme.fontBody
                                        wrapMode: Text.WordWrap
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle { width: parent.width; height: 1; color: Theme.border }

        Item {
            id: footer
            width: parent.width
            height: closeButton.implicitHeight + 2 * Theme.spacingL
            AppButton {
                id: closeButton
                objectName: "legalDocumentClose"
                anchors { right: parent.right; rightMargin: Theme.spacingXl; verticalCenter: parent.verticalCenter }
                tone: "secondary"
                text: I18n.t("common.close")
                onClicked: dialog.close()
            }
        }
    }
}
