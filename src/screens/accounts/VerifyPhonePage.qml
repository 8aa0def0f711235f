import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/verify_phone". The code field has the focus on opening; Enter in it (or on the
// button) verifies; Tab goes back arrow, code, Verify Code; Esc goes back.
Page {
    id: page
    property PageRoute route
    Accessible.role: Accessible.Pane
    Accessible.name: "Verify Code"
    Keys.onEscapePressed: if (page.route) page.route.navigator.pop()
    StackView.onActivated: codeField.input.forceActiveFocus()

    VerifyPhonePageState {
        id: state
        route: page.route
    }

    header: AccountPageHeader {
        title: "Verify Code"
        route: page.route
    }

    ColumnLayout {
        width: Math.min(440, page.width - 48)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        spacing: 16

        Label {
            text: "Enter the 6 digit code"
            font.pixelSize: 18
        }
        FormTextField {
            id: codeField
            Layout.fillWidth: true
            label: "Verify Code"
            text: state.code
            inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
            onTextEdited: state.code = text
            onAccepted: state.verify()
            Component.onCompleted: input.forceActiveFocus()
        }
        Button {
            Layout.fillWidth: true
            highlighted: true
            text: "Verify Code"
            enabled: !state.busy
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: state.verify()
            Keys.onReturnPressed: state.verify()
            Keys.onEnterPressed: state.verify()
        }
    }
}
