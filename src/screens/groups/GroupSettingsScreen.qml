import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// A group's settings, opened with its ChannelPageArgs: name, picture, who may write,
// visibility in the public list, the join link and the description. Each tile shows only
// to the viewers who may use it.
Page {
    id: page
    property PageRoute route

    GroupSettingsScreenState {
        id: state
        route: page.route
    }
    ChannelPresenter {
        id: presenter
        channel: state.channel
        accentColor: Material.accentColor
    }

    background: Rectangle { color: AppTheme.appBackground }

    header: ToolBar {
        Material.background: AppTheme.barBackground
        RowLayout {
            anchors.fill: parent
            ToolButton {
                id: backButton
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
                Accessible.role: Accessible.Button
                Accessible.name: AppLocalizations.back
                onClicked: state.back()
            }
            Label {
                Layout.fillWidth: true
                text: "Group Settings"
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    // Keys that no control takes come up to the page.
    Keys.onEscapePressed: state.back()

    BusyIndicator {
        anchors.centerIn: parent
        running: !state.loaded
        visible: running
    }

    Flickable {
        anchors.fill: parent
        visible: state.loaded
        contentHeight: column.implicitHeight
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0

            OptionTile {
                Layout.fillWidth: true
                visible: state.showsGroupName
                text: AppLocalizations.groupName
                bold: false
                chevron: true
                Accessible.description: state.groupName
                onClicked: state.editName()
                Label {
                    Layout.maximumWidth: 240
                    text: state.groupName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: AppTheme.secondaryTextColor
                }
            }
            OptionTile {
                Layout.fillWidth: true
                visible: state.mayEditGroup
                text: AppLocalizations.groupAvatar
                bold: false
                onClicked: if (!state.avatarBusy) state.pickAvatar()
                BusyIndicator {
                    implicitWidth: 40
                    implicitHeight: 40
                    running: state.avatarBusy
                    visible: running
                }
                KorviChannelAvatar {
                    visible: !state.avatarBusy
                    avatar: presenter.avatar
                    size: 40
                }
            }
            OptionTile {
                Layout.fillWidth: true
                visible: state.mayEditGroup
                text: "Session Permission"
                bold: false
                focusPolicy: Qt.NoFocus
                Accessible.ignored: true
                ChannelPermissionSwitcher {
                    route: page.route
                    channel: state.channel
                }
            }
            SwitchTile {
                Layout.fillWidth: true
                visible: state.viewerIsStaff
                text: "Visible in Channels"
                checked: state.isPublic
                busy: state.visibilityBusy
                onToggled: (checked) => state.setVisible(checked)
            }

            JoinLinkConfig {
                Layout.fillWidth: true
                visible: state.viewerIsStaff && shownForChannel
                route: page.route
                channel: state.channel
            }

            DescriptionConfig {
                Layout.fillWidth: true
                Layout.margins: 16
                route: page.route
                channel: state.channel
            }
        }
    }
    Component.onCompleted: backButton.forceActiveFocus()
}
