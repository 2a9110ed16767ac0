import QtQuick
import Parlino

// A group's new name. Submitting gives the trimmed name; a blank one cannot be submitted.
AppDialog {
    id: dialog
    objectName: "renameGroupDialog"
    property string initialName
    property bool submitting: false
    readonly property int nameLimit: 64

    signal submitted(string name)

    function openDialog() {
        nameField.text = initialName
        open()
    }

    busy: submitting
    onOpened: nameField.focusField()

    Column {
        width: parent.width
        spacing: Theme.spacingM

        DialogHeading {
            width: parent.width
            kicker: I18n.t("social.rename.kicker")
            title: I18n.t("social.rename.title")
            body: I18n.t("social.rename.body")
        }
        Column {
            width: parent.width
            spacing: 2
            PlainText {
                text: I18n.t("social.rename.headingKicker")
                color: Theme.textFaint
                font.pixelSize: 11
                font.weight: Font.Bold
                font.capitalization: Font.AllUppercase
                font.letterSpacing: 1
            }
            PlainText {
                text: I18n.t("social.rename.heading")
                color: Theme.text
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
            }
        }
        AppTextField {
            id: nameField
            objectName: "renameGroupName"
            width: parent.width
            maximumLength: dialog.nameLimit
            placeholderText: I18n.t("social.rename.placeholder")
            field.enabled: !dialog.submitting
            onAccepted: if (submit.enabled) submit.clicked()
        }
        Row {
            anchors.right: parent.right
            spacing: Theme.spacingS
            AppButton {
                tone: "secondary"
                text: I18n.t("common.cancel")
                enabled: !dialog.submitting
                onClicked: dialog.close()
            }
            AppButton {
                id: submit
                objectName: "renameGroupSubmit"
                text: dialog.submitting ? I18n.t("social.rename.saving") : I18n.t("social.rename.submit")
                enabled: !dialog.submitting && nameField.text.trim().length > 0
                onClicked: dialog.submitted(nameField.text.trim())
            }
        }
    }
}
