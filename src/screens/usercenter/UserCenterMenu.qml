import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// The member's menu. With `withHeader` (the drawer) it starts with the avatar, the name and
// the theme button; the tab shows the menu alone.
Pane {
    id: menu
    property PageRoute route
    property Scope scope
    property bool withHeader: false
    signal closeRequested()

    padding: 0
    UserCenterState {
        id: state
        route: menu.route
        scope: menu.scope
        onCloseRequested: menu.closeRequested()
    }

    component MenuRow: ItemDelegate {
        property string iconName
        Layout.fillWidth: true
        leftPadding: 20
        focusPolicy: Qt.StrongFocus
        Accessible.name: text
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        contentItem: RowLayout {
            spacing: 16
            Icon { name: iconName; size: 22; color: Material.foreground }
            Label { Layout.fillWidth: true; text: parent.parent.text; font.pixelSize: 15 }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: state.user.hasUser

        RowLayout {
            visible: menu.withHeader
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12
            UserAvatar {
                size: 40
                name: state.user.name
                userId: state.user.id
                image: state.user.image
                showOnlineDot: false
            }
            Label {
                Layout.fillWidth: true
                text: state.user.name
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
            }
            ToolButton {
                focusPolicy: Qt.StrongFocus
                Accessible.name: AppLocalizations.colourTheme
                Accessible.description: state.themeMode === -1 ? AppLocalizations.themeDark
                                        : state.themeMode === 1 ? AppLocalizations.themeLight : AppLocalizations.themeSystem
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/"
                             + (state.themeMode === -1 ? "moon" : state.themeMode === 1 ? "sun" : "sun_half") + ".svg"
                onClicked: state.cycleTheme()
            }
        }
        MenuRow {
            visible: state.user.staff
            text: AppLocalizations.newDirectMessage
            iconName: "pen"
            onClicked: state.newDirectMessage()
        }
        MenuRow {
            visible: state.user.staff
            text: AppLocalizations.newGroup
            iconName: "contacts"
            onClicked: state.newGroup()
        }
        Item { Layout.fillHeight: true }
        MenuRow {
            text: AppLocalizations.profile
            iconName: "person"
            onClicked: state.openProfile()
        }
        MenuRow {
            text: AppLocalizations.settings
            iconName: "settings"
            onClicked: state.openSettings()
        }
        MenuRow {
            text: AppLocalizations.signOut
            iconName: "logout"
            onClicked: state.signOut()
        }
        Item { Layout.preferredHeight: 12 }
    }
}
