import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/new_group_chat": a searchable list of people to put in a group, the chosen ones as a
// strip above it; the forward button (with a choice) goes on to name the group.
Page {
    id: page
    property PageRoute route

    NewGroupChatScreenState {
        id: group
        route: page.route
    }
    ChatUserModel {
        id: me
        client: group.scope ? group.scope.chatClient : null
    }

    background: Rectangle { color: AppTheme.appBackground }

    header: ToolBar {
        Material.background: AppTheme.barBackground
        RowLayout {
            anchors.fill: parent
            ToolButton {
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
                icon.color: AppTheme.textColor
                Accessible.name: AppLocalizations.back
                onClicked: group.back()
            }
            Label {
                Layout.fillWidth: true
                text: AppLocalizations.addGroupMembers
                font.pixelSize: 18
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: "forwardButton"
                visible: group.canForward
                rotation: 180
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
                icon.color: AppTheme.accent
                Accessible.name: "Next"
                onClicked: group.forward()
            }
        }
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: group.back()
    }
    // Text fields take the shortcut's key for themselves; an Escape they leave closes the page.
    Keys.onEscapePressed: group.back()

    Item {
        anchors.fill: parent

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            SearchTextField {
                id: search
                Layout.fillWidth: true
                hintText: AppLocalizations.search
                showClear: true
                text: group.search.text
                onTextEdited: group.search.text = text
                Keys.onDownPressed: userList.forceActiveFocus()
                Keys.onReturnPressed: userList.forceActiveFocus()
            }

            ListView {
                id: strip
                objectName: "chosenStrip"
                Layout.fillWidth: true
                Layout.preferredHeight: 104
                visible: group.canForward
                orientation: ListView.Horizontal
                clip: true
                spacing: 4
                leftMargin: 8
                model: group.selectedUsers
                Accessible.role: Accessible.List
                Accessible.name: "Chosen people"
                delegate: Item {
                    id: chosen
                    required property var modelData
                    width: 80
                    height: 104
                    UserAvatar {
                        id: avatar
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 10
                        size: 64
                        name: chosen.modelData.name
                        userId: chosen.modelData.id
                        image: chosen.modelData.image
                        online: chosen.modelData.online
                    }
                    RoundButton {
                        anchors.right: avatar.right
                        anchors.top: avatar.top
                        anchors.rightMargin: -6
                        anchors.topMargin: -6
                        width: 24
                        height: 24
                        padding: 3
                        focusPolicy: Qt.TabFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: "Remove " + chosen.modelData.name
                        Accessible.onPressAction: group.removeUser(chosen.modelData.id)
                        background: Rectangle {
                            radius: 12
                            color: AppTheme.appBackground
                            border.width: 1
                            border.color: AppTheme.secondaryTextColor
                        }
                        contentItem: Icon {
                            name: "close"
                            size: 16
                            color: AppTheme.textColor
                        }
                        onClicked: group.removeUser(chosen.modelData.id)
                    }
                    Label {
                        anchors.top: avatar.bottom
                        anchors.topMargin: 6
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: parent.width - 4
                        horizontalAlignment: Text.AlignHCenter
                        text: group.firstWord(chosen.modelData.name)
                        font.bold: true
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
            }

            HeaderBand {
                Layout.fillWidth: true
                text: group.search.bandText
            }

            PagedUserListView {
                id: userList
                objectName: "userList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: group.search.users
                emptyText: AppLocalizations.noUserMatchesTheseKeywords
                Accessible.name: group.search.bandText
                // A drag on the list takes the focus from the search field.
                onMovementStarted: userList.forceActiveFocus()
                Keys.onUpPressed: event => {
                    if (currentIndex <= 0)
                        search.input.forceActiveFocus()
                    else
                        decrementCurrentIndex()
                }
                delegate: UserRow {
                    required property int index
                    required property string name
                    required property var extraData
                    required userId
                    required image
                    required online
                    width: ListView.view.width
                    title: ChatText.nameWithEmail(name, extraData)
                    selected: group.selectedIds.indexOf(userId) >= 0
                    onClicked: group.toggleRow(index)
                }
            }
        }

        ConnectionBanner {
            connectionState: me.connectionState
            connectingText: AppLocalizations.reconnecting
            disconnectedText: AppLocalizations.disconnected
        }
    }

    Component.onCompleted: search.input.forceActiveFocus()
}
