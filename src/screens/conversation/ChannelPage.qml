import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// One conversation: header, search field, the messages (or the search results while a
// search text is entered) and the composer area. Everything it decides lives in
// ChannelPageState; this view binds to it.
FocusScope {
    id: page

    property alias channelScope: channelPage.channelScope
    readonly property alias pageState: channelPage

    ChannelPageState {
        id: channelPage
        onFocusComposer: Qt.callLater(() => { if (composerLoader.item) composerLoader.item.field.forceActiveFocus() })
        onCloseContextMenu: menu.close()
        onKeepInView: row => messageList.positionAt(row)
        onShowRow: row => row === 0 ? messageList.scrollToNewest() : messageList.positionAt(row)
        // Read marks go out only while the reader can see the page.
        windowActive: page.Window.active
    }

    // Opened at a message: show it (the page then keeps it in view for a moment).
    Component.onCompleted: if (channelPage.openedAtMessage)
        Qt.callLater(() => messageList.positionAt(channelPage.messages.rowOf(channelPage.initialMessageId)))

    ChatUserModel {
        id: me
        client: page.channelScope && page.channelScope.scope ? page.channelScope.scope.chatClient : null
    }

    // Ctrl+F goes to the search field from anywhere on the page.
    Shortcut {
        sequence: StandardKey.Find
        onActivated: search.input.forceActiveFocus()
    }
    Keys.onPressed: event => {
        if (event.matches(StandardKey.Find)) {
            search.input.forceActiveFocus()
            event.accepted = true
        }
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.appBackground
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ChannelHeader {
            id: header
            objectName: "channelHeader"
            Layout.fillWidth: true
            title: channelPage.title
            subtitle: channelPage.subtitle
            textColor: AppTheme.textColor
            connectionState: me.connectionState
            connectingText: AppLocalizations.reconnecting
            disconnectedText: AppLocalizations.disconnected
            canGoBack: page.channelScope && page.channelScope.route ? page.channelScope.route.navigator.canPop : false
            onBack: page.channelScope.route.navigator.pop()
            showChannelMenu: true
            pinnedMessagesText: AppLocalizations.pinnedMessages
            onPinnedRequested: channelPage.openPinnedMessages()
            onMediaRequested: ChannelGalleries.openMedia(page.channelScope.route, channelPage.channel)
            onFilesRequested: ChannelGalleries.openFiles(page.channelScope.route, channelPage.channel)

            ToolButton {
                objectName: "displayModeButton"
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/" + channelPage.displayModeIcon + ".svg"
                icon.color: AppTheme.textColor
                Accessible.name: "Display mode"
                Accessible.description: channelPage.displayModeIcon
                onClicked: channelPage.cycleDisplayMode()
            }
            ChannelPresenter {
                id: presenter
                channel: channelPage.channel
                accentColor: Material.accentColor
            }
            KorviChannelAvatar {
                Layout.leftMargin: 10
                size: 36
                avatar: presenter.avatar
                tappable: true
                Accessible.name: "Channel info"
                onTapped: channelPage.avatarTapped()
            }
        }

        SearchTextField {
            id: search
            objectName: "channelSearch"
            Layout.fillWidth: true
            hintText: AppLocalizations.search
            showClear: channelPage.isSearching
            text: channelPage.searchText
            onTextEdited: channelPage.searchText = text
            onCleared: if (composerLoader.item) composerLoader.item.field.forceActiveFocus()
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: channelPage.isSearching ? 1 : 0

            MessageListView {
                id: messageList
                model: channelPage.messages
                pageColor: AppTheme.appBackground
                ownMessageColor: AppTheme.ownMessageBackground
                othersMessageColor: AppTheme.othersMessageBackground
                messageTextColor: AppTheme.textColor
                authorColor: AppTheme.dark ? Qt.lighter(AppTheme.accent, 1.6) : AppTheme.accent
                typingText: typingUsers.text
                onMenuRequested: (id, item) => {
                    menu.messageId = id
                    menu.actions = channelPage.messageActions(id)
                    menu.popup(item)
                }
                onLinkActivated: link => channelPage.openLink(link)
                onRetryRequested: id => channelPage.retry(id)
                attachmentStates: channelPage.attachments
                onMediaRequested: (id, position) => channelPage.attachments.openMedia(id, position)
                onOlderRequested: channelPage.loadOlder()
                onQuotedRequested: id => messageList.positionAt(channelPage.messages.rowOf(id))
                onThreadRequested: id => channelPage.openThread(id)
                showJumpToUnread: channelPage.showJumpToUnread
                hasNewer: channelPage.hasNewerMessages
                onJumpToUnreadRequested: channelPage.jumpToFirstUnread()
                onNewerRequested: channelPage.loadNewer()
                onNewestRequested: channelPage.showNewest()
                onRowsInView: (newest, oldest) => channelPage.setVisibleRows(newest, oldest)
                onAtNewestChanged: channelPage.setBottomVisible(atNewest)
                Component.onCompleted: channelPage.setBottomVisible(atNewest)
            }

            Item {
                ListView {
                    id: results
                    objectName: "searchResults"
                    anchors.fill: parent
                    model: channelPage.searchResults
                    clip: true
                    Accessible.role: Accessible.List
                    Accessible.name: "Search results"
                    delegate: KorviMessageSearchListTile {
                        required property int index
                        required property var message
                        required property var user
                        required property string channelName
                        required property date createdAt
                        authorName: user ? user.displayName : ""
                        authorId: user ? user.id : ""
                        authorImage: user ? user.image : ""
                        authorOnline: user ? user.online : false
                        title: ChatText.searchResultTitle(message, channelName)
                        preview: ChatText.preview(message, channelPage.searchText, Material.accentColor)
                        plainPreview: ChatText.plainPreview(message, channelPage.searchText)
                        dateText: ChatText.listDate(createdAt)
                        onTapped: {
                            search.input.focus = false
                            channelPage.openSearchResult(index)
                        }
                    }
                    onAtYEndChanged: if (atYEnd && channelPage.searchResults && channelPage.searchResults.hasMore) channelPage.searchResults.fetchNextPage()
                }
                Flickable {
                    anchors.fill: parent
                    visible: channelPage.searchResults && channelPage.searchResults.loaded && results.count === 0
                    contentHeight: noResults.implicitHeight + 96
                    ColumnLayout {
                        id: noResults
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 48
                        spacing: 12
                        Icon {
                            Layout.alignment: Qt.AlignHCenter
                            name: "Icon_search"
                            size: 96
                            color: "grey"
                        }
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: AppLocalizations.noResults
                            Accessible.name: text
                            font.pixelSize: 16
                            color: "grey"
                        }
                    }
                }
            }
        }

        Loader {
            id: composerLoader
            Layout.fillWidth: true
            visible: !channelPage.isSearching
            sourceComponent: channelPage.composerCase === ChannelPageState.Composer ? composer
                           : channelPage.composerCase === ChannelPageState.JoinGroup ? joinGroup : noPermission
        }
    }

    QtObject {
        id: typingUsers
        readonly property var users: channelPage.channel && channelPage.channel.state ? channelPage.channel.state.typingUsers : []
        readonly property var others: users.filter(u => u.id !== me.id)
        readonly property string text: others.length === 0 ? ""
            : others.length === 1 ? others[0].displayName + " is typing"
            : others.map(u => u.displayName).join(", ") + " are typing"
    }

    Component {
        id: composer
        ColumnLayout {
            property alias field: messageComposer.field
            spacing: 0
            Label {
                Layout.fillWidth: true
                visible: channelPage.sendPermissionMissing
                text: "You don't have permission to send messages"
                horizontalAlignment: Text.AlignHCenter
                color: UiPalette.secondaryText(Material.theme)
                padding: 6
            }
            MessageComposer {
                id: messageComposer
                Layout.fillWidth: true
                input: channelPage.input
                editingText: channelPage.editingText
                mentionCandidates: channelPage.mentionCandidates
                focus: true
                onSendRequested: channelPage.send()
                onAttachRequested: attachmentMenu.open()
                onTyped: channelPage.textEdited()
                onEditLastRequested: channelPage.editLastOwnMessage()
                onCancelRequested: {
                    if (channelPage.editingMessageId.length > 0)
                        channelPage.cancelEdit()
                    else
                        channelPage.input.clearQuotedMessage()
                }
                onMentionQuery: query => channelPage.requestMentions(query)
                onMentionChosen: (userId, query) => channelPage.chooseMention(userId, query)
                Component.onCompleted: field.forceActiveFocus()
            }
        }
    }
    Component {
        id: joinGroup
        Button {
            text: "Join Group"
            flat: true
            Accessible.name: text
            implicitHeight: 56
            onClicked: channelPage.joinGroup()
        }
    }
    Component {
        id: noPermission
        Label {
            text: "You don't have permission to send messages"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: UiPalette.secondaryText(Material.theme)
            padding: 16
            Accessible.name: text
        }
    }

    // Files dropped anywhere on the page become attachments of the message being written.
    DropArea {
        id: fileDrop
        anchors.fill: parent
        enabled: channelPage.acceptsFiles
        keys: ["text/uri-list"]
        onDropped: drop => {
            if (!drop.hasUrls)
                return
            channelPage.addFiles(drop.urls.map(url => url.toString()))
            drop.acceptProposedAction()
        }
        Rectangle {
            anchors.fill: parent
            visible: fileDrop.containsDrag
            color: Qt.rgba(AppTheme.appBackground.r, AppTheme.appBackground.g, AppTheme.appBackground.b, 0.85)
            border.color: Material.accent
            border.width: 2
            Label {
                anchors.centerIn: parent
                text: "Drop files to attach them"
                font.pixelSize: 18
                color: AppTheme.textColor
            }
        }
    }

    AttachmentMenuSheet {
        id: attachmentMenu
        parent: Overlay.overlay
        onChosen: key => {
            if (key === "screenshot")
                channelPage.attachments.takeScreenshot()
            else
                channelPage.attachments.pickFile(key === "image" ? ChannelAttachmentsState.Image
                                                 : key === "video" ? ChannelAttachmentsState.Video
                                                 : ChannelAttachmentsState.AnyFile)
        }
        // The composer takes the focus back when the menu closes.
        onClosed: if (composerLoader.item) composerLoader.item.field.forceActiveFocus()
    }

    MessageContextMenu {
        id: menu
        onChosen: (id, key) => channelPage.runMessageAction(id, key)
    }
}
