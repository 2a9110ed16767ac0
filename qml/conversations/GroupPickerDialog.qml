import QtQuick
import QtQuick.Controls.Basic
import Parlino

// Picks friends for a new group or for adding people: an optional name and a list of friends to
// tick. Submitting gives the ticked user ids in the order they were ticked and the trimmed name.
AppDialog {
    id: dialog
    objectName: "groupPickerDialog"
    property string title
    property string description
    property string confirmLabel
    // Contact maps (userId, displayName, username, avatarUrl, initial, sharedServerLabel), in
    // the order to list them.
    property var contacts: []
    property string initialName
    property bool submitting: false
    // Ticked user ids, in the order they were ticked.
    property var picked: []
    readonly property int nameLimit: 64

    signal submitted(var userIds, string name)

    function openDialog() {
        picked = []
        nameField.text = initialName
        open()
    }
    function toggle(userId: string) {
        const next = picked.slice()
        const at = next.indexOf(userId)
        if (at >= 0)
            next.splice(at, 1)
        else
            next.push(userId)
        picked = next
    }

    preferredWidth: 520
    busy: submitting
    onOpened: nameField.focusField()

    Column {
        width: parent.width
        spacing: Theme.spacingM

        DialogHeading {
            width: parent.width
            kicker: I18n.t("social.groupPicker.kicker")
            title: dialog.title
            body: dialog.description
        }

        Rectangle {
            width: parent.width
            implicitHeight: nameColumn.implicitHeight + 2 * Theme.spacingM
            radius: Theme.radiusM
            color: Theme.surfaceRaised
            border.color: Theme.border
            Column {
                id: nameColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.spacingM }
                spacing: Theme.spacingS
                Item {
                    width: parent.width
                    height: Math.max(nameHeading.implicitHeight, selectedChip.implicitHeight)
                    Column {
                        id: nameHeading
                        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                        PlainText {
                            text: I18n.t("social.groupPicker.optionalKicker")
                            color: Theme.textFaint
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            font.capitalization: Font.AllUppercase
                            font.letterSpacing: 1
                        }
                        PlainText {
                            text: I18n.t("social.groupPicker.nameTitle")
                            color: Theme.text
                            font.pixelSize: Theme.fontBody
                            font.weight: Font.DemiBold
                        }
                    }
                    Pill {
                        id: selectedChip
                        objectName: "groupPickerSelected"
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        text: I18n.t("social.groupPicker.selectedCount", {count: dialog.picked.length})
                    }
                }
                AppTextField {
                    id: nameField
                    objectName: "groupPickerName"
                    width: parent.width
                    maximumLength: dialog.nameLimit
                    placeholderText: I18n.t("social.groupPicker.namePlaceholder")
                    field.enabled: !dialog.submitting
                }
            }
        }

        Column {
            width: parent.width
            spacing: Theme.spacingS
            PlainText {
                text: I18n.t("social.groupPicker.friendsKicker")
                color: Theme.textFaint
                font.pixelSize: 11
                font.weight: Font.Bold
                font.capitalization: Font.AllUppercase
                font.letterSpacing: 1
            }
            PlainText {
                text: I18n.t("social.groupPicker.peopleTitle")
                color: Theme.text
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
            }
            PlainText {
                objectName: "groupPickerEmpty"
                visible: dialog.contacts.length === 0
                width: parent.width
                text: I18n.t("social.groupPicker.empty")
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
                wrapMode: Text.WordWrap
            }
            ListView {
                id: people
                objectName: "groupPickerPeople"
                visible: dialog.contacts.length > 0
                width: parent.width
                // Short windows keep the buttons in view; the list scrolls instead.
                height: Math.min(contentHeight, 264,
                                 Math.max(120, (dialog.parent ? dialog.parent.height : 600) - 420))
                clip: true
                spacing: 2
                boundsBehavior: Flickable.StopAtBounds
                model: dialog.contacts
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                // qmllint disable unqualified
                delegate: Rectangle {
                    id: person
                    required property var modelData
                    required property int index
                    readonly property bool ticked: dialog.picked.indexOf(modelData.userId) >= 0
                    objectName: "groupPickerPerson_" + index
                    width: people.width
                    height: 52
                    radius: Theme.radiusS
                    color: ticked ? Theme.accentSoft : tap.containsMouse ? Theme.surfaceRaised : "transparent"
                    MouseArea {
                        id: tap
                        anchors.fill: parent
                        hoverEnabled: true
                        enabled: !dialog.submitting
                        onClicked: dialog.toggle(person.modelData.userId)
                    }
                    ContactAvatar {
                        id: face
                        anchors { left: parent.left; leftMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
                        size: 34
                        source: person.modelData.avatarUrl
                        letters: person.modelData.initial
                    }
                    Column {
                        anchors { left: face.right; leftMargin: Theme.spacingS; right: check.left
                                  rightMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
                        spacing: 1
                        Row {
                            width: parent.width
                            spacing: Theme.spacingXs
                            PlainText {
                                id: personName
                                text: person.modelData.displayName
                                color: Theme.text
                                font.pixelSize: Theme.fontBody
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                                width: Math.min(implicitWidth, parent.width * 0.6)
                            }
                            PlainText {
                                anchors.baseline: personName.baseline
                                width: parent.width - personName.width - parent.spacing
                                text: "@" + person.modelData.username
                                color: Theme.textFaint
                                font.pixelSize: Theme.fontSmall
                                elide: Text.ElideRight
                            }
                        }
                        PlainText {
                            width: parent.width
                            text: person.modelData.sharedServerLabel
                            color: Theme.textMuted
                            font.pixelSize: 11
                            elide: Text.ElideRight
                        }
                    }
                    AppCheckBox {
                        id: check
                        objectName: "groupPickerCheck"
                        anchors { right: parent.right; rightMargin: Theme.spacingS; verticalCenter: parent.verticalCenter }
                        // The ticked list decides; a click only asks for the change.
                        checkable: false
                        checked: person.ticked
                        enabled: !dialog.submitting
                        Accessible.name: person.modelData.displayName
                        onClicked: dialog.toggle(person.modelData.userId)
                    }
                }
                // qmllint enable unqualified
            }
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
                objectName: "groupPickerConfirm"
                text: dialog.submitting ? I18n.t("social.groupPicker.saving") : dialog.confirmLabel
                enabled: !dialog.submitting && dialog.picked.length > 0
                onClicked: dialog.submitted(dialog.picked, nameField.text.trim())
            }
        }
    }
}
