import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/reset_password". By keyboard: Tab goes back arrow, new password, eye, confirmation,
// Reset Password; Enter in the confirmation (or on the button) resets; Esc goes back.
Page {
    id: page
    property PageRoute route
    Accessible.role: Accessible.Pane
    Accessible.name: AppLocalizations.resetPw
    Keys.onEscapePressed: if (page.route) page.route.navigator.pop()
    StackView.onActivated: newField.input.forceActiveFocus()

    ResetPasswordPageState {
        id: state
        route: page.route
    }

    header: AccountPageHeader {
        title: AppLocalizations.resetPw
        route: page.route
    }

    ColumnLayout {
        width: Math.min(440, page.width - 48)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        spacing: 12

        Label {
            Layout.fillWidth: true
            text: "Reset your password with at least one upper case, one lower case, one numerical and one special character. Minimum length 8."
            wrapMode: Text.WordWrap
        }
        FormTextField {
            id: newField
            Layout.fillWidth: true
            label: "New Password"
            hintText: "Uppercase, lowercase, number & special char"
            text: state.newPassword
            errorText: state.newPasswordError
            secret: true
            revealed: state.showPassword
            eyeToggle: true
            eyeName: AppLocalizations.showPassword
            onEyeToggled: state.toggleShowPassword()
            onTextEdited: state.newPassword = text
            onAccepted: confirmField.input.forceActiveFocus()
        }
        FormTextField {
            id: confirmField
            Layout.fillWidth: true
            label: "Confirm New Password"
            text: state.confirmPassword
            errorText: state.confirmPasswordError
            secret: true
            revealed: state.showPassword
            onTextEdited: state.confirmPassword = text
            onAccepted: state.reset()
        }
        Button {
            Layout.fillWidth: true
            highlighted: true
            text: "Reset Password"
            enabled: !state.busy
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: state.reset()
            Keys.onReturnPressed: state.reset()
            Keys.onEnterPressed: state.reset()
        }
    }
}
