pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Parlino

// Registration's agreements: one row per required document with its check box and its text.
Rectangle {
    id: panel
    objectName: "agreementsPanel"
    required property SignInViewModel model

    implicitHeight: column.implicitHeight + 2 * Theme.spacingL
    radius: Theme.radiusM
    color: Theme.surfaceSunken
    border.color: Theme.border

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.spacingL }
        spacing: Theme.spacingM

        Column {
            width: parent.width
            spacing: 2
            PlainText {
                text: I18n.t("login.legal.title")
                color: Theme.text
                font.pixelSize: Theme.fontBody
                font.weight: Font.Bold
            }
            PlainText {
                width: parent.width
                text: I18n.t("login.legal.subtitle")
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
                wrapMode: Text.WordWrap
            }
        }

        Row {
            objectName: "agreementsLoading"
            visible: panel.model.documentsLoading
            spacing: Theme.spacingS
            BusyIndicator {
                width: 18; height: 18
                running: parent.visible
                palette.dark: Theme.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            PlainText {
                text: I18n.t("login.legal.loading")
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Repeater {
            model: panel.model.documents
            delegate: Item {
                id: row
                required property var modelData
                objectName: "agreement_" + modelData.slug
                width: column.width
                height: Math.max(box.implicitHeight, texts.implicitHeight)

                AppCheckBox {
                    id: box
                    objectName: "agreementCheck_" + row.modelData.slug
                    anchors { left: parent.left; top: parent.top; topMargin: 1 }
                    Accessible.name: row.modelData.title
                    checked: panel.model.acceptances[row.modelData.slug] === row.modelData.version
                    onToggled: panel.model.setAccepted(row.modelData.slug, checked)
                    Keys.onReturnPressed: panel.model.submit()
                    Keys.onEnterPressed: panel.model.submit()
                }
                Column {
                    id: texts
                    anchors { left: box.right; leftMargin: Theme.spacingS; right: open.left; rightMargin: Theme.spacingS }
                    spacing: 2
                    PlainText {
                        width: parent.width
                        text: row.modelData.title
                        color: Theme.text
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.DemiBold
                        wrapMode: Text.WordWrap
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: panel.model.setAccepted(row.modelData.slug, !box.checked)
                        }
                    }
                    PlainText {
                        width: parent.width
                        text: row.modelData.summary
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSmall
                        wrapMode: Text.WordWrap
                    }
                    PlainText {
                        width: parent.width
                        text: {
                            const value = row.modelData.updatedAt
                            const formatted = I18n.formatDate(value, {}, I18n.locale)
                            return I18n.t("login.legal.version",
                                          { value: formatted.length > 0 ? formatted : value })
                        }
                        color: Theme.textFaint
                        font.pixelSize: Theme.fontSmall - 1
                    }
                }
                LinkButton {
                    id: open
                    objectName: "agreementOpen_" + row.modelData.slug
                    anchors { right: parent.right; top: parent.top }
                    text: I18n.t("login.legal.open")
                    pixelSize: Theme.fontSmall
                    onClicked: panel.model.showDocument(row.modelData.slug)
                }
            }
        }

        PlainText {
            objectName: "agreementsError"
            visible: text.length > 0
            width: parent.width
            text: panel.model.documentsError
            color: Theme.danger
            font.pixelSize: Theme.fontSmall
            wrapMode: Text.WordWrap
        }
    }
}
