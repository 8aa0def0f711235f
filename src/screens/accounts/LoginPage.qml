import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/login_page": sign in with user name (or e-mail) and password. By keyboard: Tab goes
// user name, password, eye, "Forget Password?", Login, Sign Up; Enter in the user name
// goes on to the password, Enter in the password (or on Login) signs in.
Page {
    id: page
    property PageRoute route
    Accessible.role: Accessible.Pane
    Accessible.name: "Log In"
    // Keys that no control takes come up to the page: Esc leaves it when it was opened
    // over another one.
    Keys.onEscapePressed: if (page.route && page.route.navigator.canPop) page.route.navigator.pop()
    StackView.onActivated: usernameField.forceActiveFocus()

    LoginPageState {
        id: state
        route: page.route
    }

    header: ToolBar {
        Label {
            anchors.centerIn: parent
            text: "Log In"
            font.pixelSize: 20
            font.bold: true
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: form.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: form
            width: Math.min(420, page.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            spacing: 12

            Image {
                Layout.alignment: Qt.AlignHCenter
                source: "qrc:/qt/qml/Korvi/Ui/assets/logo.svg"
                sourceSize.height: 128
                Layout.preferredHeight: 64
                Layout.preferredWidth: 64
                fillMode: Image.PreserveAspectFit
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: AppLocalizations.welcomeToKorvi
                font.pixelSize: 22
                font.bold: true
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: AppLocalizations.inputCredentials + ":"
                color: AppTheme.secondaryTextColor
            }
            TextField {
                id: usernameField
                Layout.fillWidth: true
                placeholderText: AppLocalizations.usernameOrEmail
                placeholderTextColor: AppTheme.secondaryTextColor
                Accessible.name: AppLocalizations.usernameOrEmail
                text: state.username
                onTextEdited: state.username = text
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                onAccepted: passwordField.forceActiveFocus()
                focus: true
            }
            TextField {
                id: passwordField
                Layout.fillWidth: true
                placeholderText: AppLocalizations.userPw
                placeholderTextColor: AppTheme.secondaryTextColor
                Accessible.name: AppLocalizations.userPw
                Accessible.description: state.errorText
                text: state.password
                onTextEdited: state.password = text
                echoMode: state.showPassword ? TextInput.Normal : TextInput.Password
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                rightPadding: eye.width + 8
                onAccepted: state.login()
                ToolButton {
                    id: eye
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/" + (state.showPassword ? "eye" : "eye_off") + ".svg"
                    focusPolicy: Qt.StrongFocus
                    checkable: true
                    checked: state.showPassword
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: AppLocalizations.showPassword
                    Accessible.checkable: true
                    Accessible.checked: state.showPassword
                    onClicked: state.toggleShowPassword()
                }
            }
            Label {
                Layout.fillWidth: true
                visible: state.errorText.length > 0
                text: state.errorText
                color: AppTheme.errorTextColor
                wrapMode: Text.WordWrap
                font.pixelSize: 12
            }
            Button {
                Layout.alignment: Qt.AlignRight
                flat: true
                text: AppLocalizations.forgetPw + "?"
                focusPolicy: Qt.StrongFocus
                Accessible.name: text
                onClicked: state.forgetPassword()
            }
            Button {
                Layout.fillWidth: true
                highlighted: true
                text: AppLocalizations.login
                focusPolicy: Qt.StrongFocus
                Accessible.name: text
                Accessible.description: state.busy ? AppLocalizations.loading : ""
                onClicked: state.login()
                Keys.onReturnPressed: state.login()
                Keys.onEnterPressed: state.login()
            }
            OutlinedButton {
                Layout.fillWidth: true
                text: AppLocalizations.signup
                onClicked: state.signUp()
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 12
                text: state.versionText
                font.pixelSize: 11
                color: AppTheme.secondaryTextColor
            }
        }
    }
}
