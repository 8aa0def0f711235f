import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/new_group_chat_details": the group's name and the people in it; the check button
// creates it. Back hands the current people to the previous step.
Page {
    id: page
    property PageRoute route

    GroupChatDetailsScreenState {
        id: details
        route: page.route
    }
    ChatUserModel {
        id: me
        client: details.scope ? details.scope.chatClient : null
    }

    background: Rectangle { color: AppTheme.appBackground }

    header: ToolBar {
        Material.background: AppTheme.barBackground
        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                ToolButton {
                    icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
                    icon.color: AppTheme.textColor
                    Accessible.name: AppLocalizations.back
                    onClicked: details.back()
                }
                Label {
                    Layout.fillWidth: true
                    text: AppLocalizations.nameOfGroupChat
                    font.pixelSize: 18
                    elide: Text.ElideRight
                }
                ToolButton {
                    objectName: "createGroupButton"
                    enabled: !details.nameEmpty && !details.busy
                    icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/check.svg"
                    icon.color: enabled ? AppTheme.accent : "#7A7A7A"
                    Accessible.name: "Create group"
                    onClicked: details.create()
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 12
                Label {
                    text: AppLocalizations.name.toUpperCase()
                    color: AppTheme.secondaryTextColor
                    font.pixelSize: 14
                }
                TextField {
                    id: nameField
                    objectName: "groupNameField"
                    Layout.fillWidth: true
                    focus: true
                    background: null
                    font.pixelSize: 16
                    placeholderText: AppLocalizations.chooseAGroupChatName
                    placeholderTextColor: AppTheme.secondaryTextColor
                    text: details.name
                    selectByMouse: true
                    Accessible.role: Accessible.EditableText
                    Accessible.name: AppLocalizations.chooseAGroupChatName
                    onTextEdited: details.name = text
                    Keys.onReturnPressed: details.create()
                    Keys.onEnterPressed: details.create()
                    Keys.onDownPressed: memberList.forceActiveFocus()
                }
            }
        }
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: details.back()
    }
    // Text fields take the shortcut's key for themselves; an Escape they leave closes the page.
    Keys.onEscapePressed: details.back()

    Item {
        anchors.fill: parent

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            HeaderBand {
                Layout.fillWidth: true
                text: details.bandText
            }

            ListView {
                id: memberList
                objectName: "memberList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: details.members
                keyNavigationEnabled: true
                Accessible.role: Accessible.List
                Accessible.name: details.bandText
                // A drag on the list takes the focus from the name field.
                onMovementStarted: memberList.forceActiveFocus()
                Keys.onUpPressed: event => {
                    if (currentIndex <= 0)
                        nameField.forceActiveFocus()
                    else
                        decrementCurrentIndex()
                }
                Keys.onDeletePressed: if (currentItem) details.removeMember(currentItem.modelData.id)
                delegate: ItemDelegate {
                    id: row
                    required property var modelData
                    required property int index
                    width: ListView.view.width
                    height: 64
                    highlighted: ListView.isCurrentItem && memberList.activeFocus
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.name
                    contentItem: RowLayout {
                        spacing: 12
                        UserAvatar {
                            size: 40
                            name: row.modelData.name
                            userId: row.modelData.id
                            image: row.modelData.image
                            online: row.modelData.online
                        }
                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.name
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        ToolButton {
                            focusPolicy: Qt.TabFocus
                            Accessible.role: Accessible.Button
                            Accessible.name: "Remove " + row.modelData.name
                            Accessible.onPressAction: details.removeMember(row.modelData.id)
                            contentItem: Icon {
                                name: "Icon_close_sml"
                                size: 18
                                color: AppTheme.secondaryTextColor
                            }
                            onClicked: details.removeMember(row.modelData.id)
                        }
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Material.dividerColor
                    }
                }
            }
        }

        ConnectionBanner {
            connectionState: me.connectionState
            connectingText: AppLocalizations.reconnecting
            disconnectedText: AppLocalizations.disconnected
        }
    }

    Component.onCompleted: nameField.forceActiveFocus()
}
