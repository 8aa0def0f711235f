import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/new_chat": the recipients field, the people to choose from (or, once the composer has
// the focus, the conversation with the chosen ones), and the composer. The first message
// sent opens the conversation in place of this screen.
Page {
    id: page
    property PageRoute route

    NewChatScreenState {
        id: chat
        route: page.route
    }
    ChatUserModel {
        id: me
        client: chat.scope ? chat.scope.chatClient : null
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
                onClicked: chat.back()
            }
            Label {
                Layout.fillWidth: true
                text: AppLocalizations.newChat
                font.pixelSize: 18
                elide: Text.ElideRight
            }
        }
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: chat.back()
    }
    // Text fields take the shortcut's key for themselves; an Escape they leave closes the page.
    Keys.onEscapePressed: chat.back()

    Item {
        anchors.fill: parent

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ChipsInputTextField {
                id: chipsField
                objectName: "recipients"
                Layout.fillWidth: true
                Layout.margins: 16
                Material.background: AppTheme.barBackground
                chips: chat.chips
                labelText: AppLocalizations.to.toUpperCase() + ":"
                hintText: AppLocalizations.typeANameHint
                text: chat.search.text
                onTextEdited: chat.search.text = text
                onChipTapped: item => chat.removeChip(item)
                onInputFocused: chat.chipsFocused()
                onDownPressed: if (chat.showCreateGroup) createGroup.forceActiveFocus(); else userList.forceActiveFocus()
            }

            ItemDelegate {
                id: createGroup
                objectName: "createGroupRow"
                Layout.fillWidth: true
                visible: chat.showCreateGroup
                focusPolicy: Qt.StrongFocus
                text: AppLocalizations.createAGroup
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/contacts.svg"
                icon.color: AppTheme.accent
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: chat.openCreateGroup()
                Keys.onReturnPressed: chat.openCreateGroup()
                Keys.onEnterPressed: chat.openCreateGroup()
                Keys.onUpPressed: chipsField.input.forceActiveFocus()
                Keys.onDownPressed: userList.forceActiveFocus()
            }

            HeaderBand {
                Layout.fillWidth: true
                visible: chat.showUserList
                text: chat.search.bandText
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                PagedUserListView {
                    id: userList
                    objectName: "userList"
                    anchors.fill: parent
                    visible: chat.showUserList
                    model: chat.search.users
                    emptyText: AppLocalizations.noUserMatchesTheseKeywords
                    Accessible.name: chat.search.bandText
                    // A drag on the list takes the focus from the inputs.
                    onMovementStarted: userList.forceActiveFocus()
                    Keys.onUpPressed: event => {
                        if (currentIndex > 0)
                            decrementCurrentIndex()
                        else if (chat.showCreateGroup)
                            createGroup.forceActiveFocus()
                        else
                            chipsField.input.forceActiveFocus()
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
                        selected: chat.selectedIds.indexOf(userId) >= 0
                        onClicked: chat.chooseRow(index)
                    }
                }

                MessageListView {
                    id: messageList
                    anchors.fill: parent
                    visible: !chat.showUserList && chat.messages !== null
                    model: chat.messages
                    pageColor: AppTheme.appBackground
                    ownMessageColor: AppTheme.ownMessageBackground
                    othersMessageColor: AppTheme.othersMessageBackground
                    messageTextColor: AppTheme.textColor
                    authorColor: AppTheme.dark ? Qt.lighter(AppTheme.accent, 1.6) : AppTheme.accent
                    attachmentStates: chat.attachments
                }

                Label {
                    anchors.centerIn: parent
                    visible: !chat.showUserList && chat.messages === null
                    text: AppLocalizations.noChatsHereYet
                    color: AppTheme.secondaryTextColor
                    font.pixelSize: 13
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            MessageComposer {
                id: composer
                objectName: "composer"
                Layout.fillWidth: true
                input: chat.input
                onSendRequested: chat.send()
                onAttachRequested: attachmentMenu.open()
                onCancelRequested: chat.input.clearQuotedMessage()
            }
        }

        ConnectionBanner {
            connectionState: me.connectionState
            connectingText: AppLocalizations.reconnecting
            disconnectedText: AppLocalizations.disconnected
        }
    }

    Connections {
        target: composer.field
        function onActiveFocusChanged() {
            if (composer.field.activeFocus)
                chat.composerFocused()
        }
    }

    AttachmentMenuSheet {
        id: attachmentMenu
        parent: Overlay.overlay
        onChosen: key => {
            if (key === "screenshot")
                chat.attachments.takeScreenshot()
            else
                chat.attachments.pickFile(key === "image" ? ChannelAttachmentsState.Image
                                          : key === "video" ? ChannelAttachmentsState.Video
                                          : ChannelAttachmentsState.AnyFile)
        }
        onClosed: composer.field.forceActiveFocus()
    }

    Component.onCompleted: chipsField.input.forceActiveFocus()
}
