import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/signup_page". By keyboard: Tab goes back arrow, then the fields top to bottom (the
// phone's country button before its number), the eye, Sign Up; Enter in a field goes to
// the next one, Enter in the last field (or on Sign Up) signs up; Esc goes back.
Page {
    id: page
    property PageRoute route
    Accessible.role: Accessible.Pane
    Accessible.name: AppLocalizations.signup
    Keys.onEscapePressed: if (page.route) page.route.navigator.pop()
    StackView.onActivated: usernameField.forceActiveFocus()

    SignUpPageState {
        id: state
        route: page.route
    }

    header: AccountPageHeader {
        title: AppLocalizations.signup
        route: page.route
    }

    Flickable {
        anchors.fill: parent
        contentHeight: form.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: form
            width: Math.min(440, page.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            spacing: 8

            FormTextField {
                id: usernameField
                Layout.fillWidth: true
                label: AppLocalizations.username
                text: state.username
                errorText: state.usernameError
                onTextEdited: state.username = text
                onAccepted: firstnameField.forceActiveFocus()
            }
            FormTextField {
                id: firstnameField
                Layout.fillWidth: true
                label: AppLocalizations.firstname
                text: state.firstname
                onTextEdited: state.firstname = text
                onAccepted: lastnameField.forceActiveFocus()
            }
            FormTextField {
                id: lastnameField
                Layout.fillWidth: true
                label: AppLocalizations.lastname
                text: state.lastname
                onTextEdited: state.lastname = text
                onAccepted: phoneField.forceActiveFocus()
            }
            PhoneNumberField {
                id: phoneField
                Layout.fillWidth: true
                label: AppLocalizations.phone
                hintText: "e.g. 213-234-5678"
                helperText: "Used for retrive password"
                errorText: state.phoneError
                onEdited: { state.phoneRegion = region; state.phone = text }
                onAccepted: emailField.forceActiveFocus()
            }
            FormTextField {
                id: emailField
                Layout.fillWidth: true
                label: AppLocalizations.email
                text: state.email
                errorText: state.emailError
                inputMethodHints: Qt.ImhEmailCharactersOnly
                onTextEdited: state.email = text
                onAccepted: confirmEmailField.forceActiveFocus()
            }
            FormTextField {
                id: confirmEmailField
                Layout.fillWidth: true
                label: AppLocalizations.confirmEmail
                text: state.confirmEmail
                errorText: state.confirmEmailError
                inputMethodHints: Qt.ImhEmailCharactersOnly
                onTextEdited: state.confirmEmail = text
                onAccepted: passwordField.forceActiveFocus()
            }
            FormTextField {
                id: passwordField
                Layout.fillWidth: true
                label: AppLocalizations.userPw
                hintText: "Uppercase, lowercase, number & special char"
                text: state.password
                errorText: state.passwordError
                secret: true
                revealed: state.showPassword
                eyeToggle: true
                eyeName: AppLocalizations.showPassword
                onEyeToggled: state.toggleShowPassword()
                onTextEdited: state.password = text
                onAccepted: confirmPasswordField.forceActiveFocus()
            }
            FormTextField {
                id: confirmPasswordField
                Layout.fillWidth: true
                label: AppLocalizations.confirmPw
                text: state.confirmPassword
                errorText: state.confirmPasswordError
                secret: true
                revealed: state.showPassword
                onTextEdited: state.confirmPassword = text
                onAccepted: state.signUp()
            }
            Button {
                Layout.fillWidth: true
                Layout.topMargin: 38
                highlighted: true
                text: AppLocalizations.signup
                enabled: !state.busy
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: state.signUp()
                Keys.onReturnPressed: state.signUp()
                Keys.onEnterPressed: state.signUp()
            }
        }
    }
}
