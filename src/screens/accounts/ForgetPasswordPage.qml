import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/forget_password". By keyboard: Tab goes back arrow, country, number, Send SMS Code;
// Enter in the number sends the code; Esc goes back.
Page {
    id: page
    property PageRoute route
    Accessible.role: Accessible.Pane
    Accessible.name: AppLocalizations.forgetPw
    Keys.onEscapePressed: if (page.route) page.route.navigator.pop()
    StackView.onActivated: phoneField.input.forceActiveFocus()

    ForgetPasswordPageState {
        id: state
        route: page.route
    }

    header: AccountPageHeader {
        title: AppLocalizations.forgetPw
        route: page.route
    }

    ColumnLayout {
        width: Math.min(440, page.width - 48)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        spacing: 16

        Label {
            Layout.fillWidth: true
            text: "You'll receive a 6 digit code to verify next. Please enter the number you signed up for you account with coutry and area codes."
            wrapMode: Text.WordWrap
        }
        PhoneNumberField {
            id: phoneField
            Layout.fillWidth: true
            label: "Phone Number"
            helperText: "e.g. +1-213-234-5678"
            errorText: state.phoneError
            onEdited: { state.phoneRegion = region; state.phone = text }
            onAccepted: state.sendCode()
        }
        Button {
            Layout.fillWidth: true
            highlighted: true
            text: "Send SMS Code"
            enabled: !state.busy
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: state.sendCode()
            Keys.onReturnPressed: state.sendCode()
            Keys.onEnterPressed: state.sendCode()
        }
    }
}
