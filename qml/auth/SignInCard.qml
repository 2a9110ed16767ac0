import QtQuick
import Parlino

// The form: sign-in or registration, the agreements, the error, submit and the mode switch.
Rectangle {
    id: card
    objectName: "signInCard"
    required property SignInViewModel model
    readonly property bool registering: model.registering

    implicitHeight: form.implicitHeight + 2 * Theme.spacingXxl
    radius: Theme.radiusL
    color: Theme.surface
    border.color: Theme.border

    // Puts the keyboard in the first field of the current mode.
    function focusFirstField() {
        (registering ? usernameField : identifierField).focusField()
    }
    function focusField(name) {
        const fields = { username: usernameField, email: emailField,
                         identifier: identifierField, password: passwordField }
        if (fields[name])
            fields[name].focusField()
    }
    function fieldError(key) { return key.length > 0 ? I18n.t(key) : "" }

    Connections {
        target: card.model
        function onInvalidField(name) { card.focusField(name) }
        function onModeChanged() { refocus.restart() }
    }
    // Runs once the fields of the new mode have become visible.
    Timer {
        id: refocus
        interval: 0
        onTriggered: card.focusFirstField()
    }

    Column {
        id: form
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: Theme.spacingXxl }
        spacing: Theme.spacingL
        // Enter on a check box submits, as it would anywhere else in the form.
        Keys.onReturnPressed: card.model.submit()
        Keys.onEnterPressed: card.model.submit()

        Item {
            width: parent.width
            height: modePill.implicitHeight
            Pill {
                id: modePill
                objectName: "modePill"
                text: card.registering ? I18n.t("login.mode.register") : I18n.t("login.mode.welcomeBack")
            }
            PlainText {
                objectName: "versionLabel"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                text: "v" + "0.1.5"
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
                font.family: "monospace"
            }
        }

        Column {
            width: parent.width
            spacing: Theme.spacingS
            PlainText {
                objectName: "formTitle"
                width: parent.width
                text: card.registering ? I18n.t("login.title.register") : I18n.t("login.title.login")
                color: Theme.text
                font.pixelSize: Theme.fontDisplay - 2
                font.weight: Font.Bold
                wrapMode: Text.WordWrap
            }
            PlainText {
                width: parent.width
                text: card.registering ? I18n.t("login.subtitle.register") : I18n.t("login.subtitle.login")
                color: Theme.textMuted
                font.pixelSize: Theme.fontBody
                lineHeight: 1.3
                wrapMode: Text.WordWrap
            }
        }

        Column {
            width: parent.width
            spacing: Theme.spacingM

            AppTextField {
                id: usernameField
                objectName: "usernameField"
                visible: card.registering
                width: parent.width
                label: I18n.t("login.field.username")
                placeholderText: I18n.t("login.placeholder.username")
                hint: I18n.t("login.usernameHint")
                error: card.fieldError(card.model.usernameError)
                maximumLength: 32
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhPreferLowercase | Qt.ImhNoPredictiveText
                text: card.model.username
                // The model keeps the name lower-case, which rewrites the field; the cursor stays
                // where the typing is instead of jumping to the end.
                onTextEdited: {
                    const cursor = field.cursorPosition
                    card.model.username = text
                    field.cursorPosition = Math.min(cursor, field.length)
                }
                onAccepted: card.model.submit()
            }
            AppTextField {
                id: displayNameField
                objectName: "displayNameField"
                visible: card.registering
                width: parent.width
                label: I18n.t("login.field.displayName")
                placeholderText: I18n.t("login.placeholder.displayName")
                maximumLength: 64
                text: card.model.displayName
                onTextEdited: card.model.displayName = text
                onAccepted: card.model.submit()
            }
            AppTextField {
                id: emailField
                objectName: "emailField"
                visible: card.registering
                width: parent.width
                label: I18n.t("login.field.email")
                placeholderText: I18n.t("login.placeholder.email")
                error: card.fieldError(card.model.emailError)
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                text: card.model.email
                onTextEdited: card.model.email = text
                onAccepted: card.model.submit()
            }
            AppTextField {
                id: identifierField
                objectName: "identifierField"
                visible: !card.registering
                width: parent.width
                label: I18n.t("login.field.identifier")
                placeholderText: I18n.t("login.placeholder.identifier")
                error: card.fieldError(card.model.identifierError)
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                text: card.model.identifier
                onTextEdited: card.model.identifier = text
                onAccepted: card.model.submit()
            }
            AppTextField {
                id: passwordField
                objectName: "passwordField"
                width: parent.width
                label: I18n.t("login.field.password")
                placeholderText: card.registering ? I18n.t("login.placeholder.passwordRegister")
                                                  : I18n.t("login.placeholder.passwordLogin")
                error: card.fieldError(card.model.passwordError)
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                text: card.model.password
                onTextEdited: card.model.password = text
                onAccepted: card.model.submit()
            }
        }

        AgreementsPanel {
            visible: card.registering
            width: parent.width
            model: card.model
        }

        Rectangle {
            objectName: "formErrorBox"
            visible: card.model.error.length > 0
            width: parent.width
            height: errorText.implicitHeight + 2 * Theme.spacingM
            radius: Theme.radiusS
            color: Theme.dangerSoft
            border.color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.5)
            PlainText {
                id: errorText
                objectName: "formError"
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                          leftMargin: Theme.spacingM; rightMargin: Theme.spacingM }
                text: card.model.error
                color: Theme.text
                font.pixelSize: Theme.fontBody
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.AlertMessage
            }
        }

        AppButton {
            objectName: "submitButton"
            width: parent.width
            implicitHeight: 44
            busy: card.model.submitting
            text: card.model.submitting ? I18n.t("login.submit.loading")
                : card.registering ? I18n.t("login.submit.register") : I18n.t("login.submit.login")
            onClicked: card.model.submit()
        }

        Row {
            objectName: "modeSwitch"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 2
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: card.registering ? I18n.t("login.switch.loginPrefix") : I18n.t("login.switch.registerPrefix")
                color: Theme.textMuted
                font.pixelSize: Theme.fontBody
            }
            LinkButton {
                objectName: "modeSwitchButton"
                anchors.verticalCenter: parent.verticalCenter
                enabled: !card.model.submitting
                text: card.registering ? I18n.t("login.switch.loginAction") : I18n.t("login.switch.registerAction")
                onClicked: card.model.switchMode()
            }
        }
    }
}
