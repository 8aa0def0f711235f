import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/chat_info_screen": the other person of a one-to-one conversation, the conversation's
// mute switch and pages, and (by the viewer's rights) delete and ban.
Page {
    id: page
    property PageRoute route

    ChatInfoScreenState {
        id: state
        route: page.route
    }
    PresenceLine {
        id: presence
        online: state.targetOnline
        lastActive: state.targetLastActive
    }

    background: Rectangle { color: AppTheme.appBackground }

    // Keys that no control takes come up to the page.
    Keys.onEscapePressed: state.back()

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0

            // The person.
            Item {
                Layout.fillWidth: true
                implicitHeight: header.implicitHeight + 32
                ToolButton {
                    id: backButton
                    anchors.left: parent.left
                    anchors.top: parent.top
                    icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
                    Accessible.role: Accessible.Button
                    Accessible.name: AppLocalizations.back
                    onClicked: state.back()
                }
                ColumnLayout {
                    id: header
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: parent.top
                    anchors.topMargin: 24
                    width: parent.width
                    spacing: 0
                    UserAvatar {
                        Layout.alignment: Qt.AlignHCenter
                        size: 72
                        name: state.targetName
                        userId: state.targetId
                        image: state.targetImage
                        showOnlineDot: false
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 8
                        text: state.targetName
                        textFormat: Text.PlainText
                        font.pixelSize: 18
                        font.bold: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 7
                        visible: state.email.length > 0
                        text: state.email
                        textFormat: Text.PlainText
                        opacity: 0.5
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 7
                        spacing: 6
                        Rectangle {
                            visible: state.targetOnline
                            width: 8
                            height: 8
                            radius: 4
                            color: "#20E070"
                        }
                        Label {
                            text: presence.text
                            textFormat: Text.PlainText
                            color: AppTheme.secondaryTextColor
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 15
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Label {
                            Layout.fillWidth: true
                            text: "@" + state.targetId
                            textFormat: Text.PlainText
                            font.pixelSize: 18
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Label {
                            text: state.targetName
                            textFormat: Text.PlainText
                            font.pixelSize: 18
                            opacity: 0.5
                            elide: Text.ElideRight
                        }
                    }
                }
            }

            SeparatorBand { Layout.fillWidth: true }

            SwitchTile {
                id: muteTile
                Layout.fillWidth: true
                iconName: "Icon_mute"
                text: AppLocalizations.muteUser
                known: state.mute ? state.mute.known : false
                checked: state.mute ? state.mute.muted : false
                busy: state.mute ? state.mute.busy : false
                onToggled: (checked) => state.mute.setMuted(checked)
            }
            OptionTile {
                Layout.fillWidth: true
                iconName: "pin"
                text: AppLocalizations.pinnedMessages
                chevron: true
                onClicked: state.openPinnedMessages()
            }
            OptionTile {
                Layout.fillWidth: true
                iconName: "pictures"
                text: AppLocalizations.photosAndVideos
                chevron: true
                onClicked: state.openMedia()
            }
            OptionTile {
                Layout.fillWidth: true
                iconName: "files"
                text: AppLocalizations.files
                chevron: true
                onClicked: state.openFiles()
            }
            OptionTile {
                Layout.fillWidth: true
                iconName: "Icon_group"
                text: AppLocalizations.sharedGroups
                chevron: true
                onClicked: state.openSharedGroups()
            }

            SeparatorBand { Layout.fillWidth: true }

            OptionTile {
                Layout.fillWidth: true
                visible: state.showsDelete
                enabled: !state.busy
                iconName: "delete"
                iconColor: Material.color(Material.Red)
                text: AppLocalizations.deleteConversationTitle
                textColor: Material.color(Material.Red)
                onClicked: state.deleteConversation()
            }
            OptionTile {
                Layout.fillWidth: true
                visible: state.showsBan
                enabled: !state.busy
                iconName: state.targetBanned ? "check" : "error"
                iconColor: state.targetBanned ? "#20E070" : Material.color(Material.Red)
                text: state.targetBanned ? AppLocalizations.unbanUser : AppLocalizations.banUser
                textColor: state.targetBanned ? "#20E070" : Material.color(Material.Red)
                onClicked: state.banOrUnban()
            }
        }
    }
    Component.onCompleted: backButton.forceActiveFocus()
}
