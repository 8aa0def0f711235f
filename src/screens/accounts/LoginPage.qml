import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/login_page": sign in with user name (or e-mail) and password.
Page {
    id: page
    property PageRoute route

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
                color: Material.secondaryTextColor
            }
            TextField {
                id: usernameField
                objectName: "usernameField"
                Layout.fillWidth: true
                placeholderText: AppLocalizations.usernameOrEmail
                text: state.username
                onTextEdited: state.username = text
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                KeyNavigation.tab: passwordField
                onAccepted: passwordField.forceActiveFocus()
                focus: true
            }
            TextField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                placeholderText: AppLocalizations.userPw
                text: state.password
                onTextEdited: state.password = text
                echoMode: state.showPassword ? TextInput.Normal : TextInput.Password
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                rightPadding: eye.width + 8
                onAccepted: state.login()
                ToolButton {
                    id: eye
                    objectName: "showPasswordButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/" + (state.showPassword ? "eye" : "eye_off") + ".svg"
                    onClicked: state.toggleShowPassword()
                }
            }
            Label {
                objectName: "passwordError"
                Layout.fillWidth: true
                visible: state.errorText.length > 0
                text: state.errorText
                color: Material.color(Material.Red)
                wrapMode: Text.WordWrap
                font.pixelSize: 12
            }
            Button {
                Layout.alignment: Qt.AlignRight
                flat: true
                text: AppLocalizations.forgetPw + "?"
                onClicked: state.forgetPassword()
            }
            Button {
                objectName: "loginButton"
                Layout.fillWidth: true
                highlighted: true
                text: AppLocalizations.login
                onClicked: state.login()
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
                color: Material.hintTextColor
            }
        }
    }
}
