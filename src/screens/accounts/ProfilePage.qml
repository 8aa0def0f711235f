import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/profile_page". By keyboard: Tab goes back arrow, avatar (Enter or Space picks a new
// one), user name, e-mail, Update, Change Password, Delete Account; Enter in the e-mail
// updates; Esc goes back.
Page {
    id: page
    property PageRoute route
    Accessible.role: Accessible.Pane
    Accessible.name: AppLocalizations.profile
    Keys.onEscapePressed: if (page.route) page.route.navigator.pop()
    StackView.onActivated: usernameField.input.forceActiveFocus()

    ProfilePageState {
        id: state
        route: page.route
    }

    header: ToolBar {
        height: 165
        ToolButton {
            anchors.left: parent.left
            anchors.top: parent.top
            icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: AppLocalizations.back
            onClicked: if (page.route) page.route.navigator.pop()
        }
        EditableAvatar {
            anchors.centerIn: parent
            name: state.user.name
            userId: state.user.id
            imageUrl: state.user.image
            busy: state.uploading
            onEditRequested: state.uploadAvatar()
        }
    }

    ColumnLayout {
        width: Math.min(440, page.width - 48)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        spacing: 0

        FormTextField {
            id: usernameField
            Layout.fillWidth: true
            label: AppLocalizations.username
            text: state.username
            errorText: state.usernameError
            onTextEdited: state.username = text
            onAccepted: emailField.input.forceActiveFocus()
        }
        FormTextField {
            id: emailField
            Layout.fillWidth: true
            Layout.topMargin: 38
            label: AppLocalizations.email
            text: state.email
            errorText: state.emailError
            inputMethodHints: Qt.ImhEmailCharactersOnly
            onTextEdited: state.email = text
            onAccepted: state.update()
        }
        Label {
            Layout.fillWidth: true
            Layout.preferredHeight: 38
            verticalAlignment: Text.AlignVCenter
            text: state.generalError
            color: Material.theme === Material.Dark ? "#FF8A80" : "#B00020"
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Button {
            Layout.fillWidth: true
            highlighted: true
            text: state.updating ? AppLocalizations.updating : AppLocalizations.update
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: AppLocalizations.update
            Accessible.description: state.updating ? AppLocalizations.updating : ""
            onClicked: state.update()
            Keys.onReturnPressed: state.update()
            Keys.onEnterPressed: state.update()
        }
        OutlinedButton {
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: AppLocalizations.changePw
            onClicked: state.changePassword()
            Keys.onReturnPressed: state.changePassword()
            Keys.onEnterPressed: state.changePassword()
        }
        Button {
            Layout.fillWidth: true
            Layout.topMargin: 8
            flat: true
            text: AppLocalizations.deleteAccount
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: state.deleteAccount()
            Keys.onReturnPressed: state.deleteAccount()
            Keys.onEnterPressed: state.deleteAccount()
        }
    }
}
