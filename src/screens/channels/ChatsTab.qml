import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// The "Chats" tab of the main page: the member's channels, or the message search results
// while a search text is given (cross-fade of 350 ms).
//
// Keys: arrows, Home/End, PgUp/PgDn move in the list; Enter opens; Shift+F10 or Menu
// shows the row's actions; Delete asks to delete; Ctrl+F focuses the search; Esc ends
// a search.
FocusScope {
    id: tab
    property PageRoute route
    property ChannelListPageState pageState
    readonly property string iconRoot: "qrc:/qt/qml/Korvi/Ui/assets/icons/"

    ChannelListState {
        id: listState
        route: tab.route
        page: tab.pageState
    }

    // The channel whose info sheet is shown.
    property var sheetChannel: null
    function showInfo(channel) {
        sheetChannel = channel
        infoSheet.open()
    }

    Shortcut {
        sequence: StandardKey.Find
        enabled: tab.visible
        onActivated: search.input.forceActiveFocus()
    }
    Keys.onEscapePressed: function(event) { event.accepted = listState.back() }

    SwipeGroup { id: swipeGroup }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SearchTextField {
            id: search
            Layout.fillWidth: true
            hintText: AppLocalizations.search
            showClear: listState.isSearching || text.length > 0
            onTextEdited: listState.searchText = text
            onCleared: listState.back()
            Keys.onDownPressed: (listState.isSearching ? results : channels).forceActiveFocus()
            Connections {
                target: listState
                function onSearchTextChanged() {
                    if (search.text !== listState.searchText)
                        search.text = listState.searchText
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ChannelListView {
                id: channels
                objectName: "chatsList"
                anchors.fill: parent
                pagedModel: listState.channels
                opacity: listState.isSearching ? 0 : 1
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 350 } }
                Accessible.name: AppLocalizations.chats
                focus: !listState.isSearching
                onMovementStarted: swipeGroup.closeAll()

                onRowActivated: index => listState.openChannel(listState.channels.channelAt(index))
                onRowMenuRequested: index => tab.showInfo(listState.channels.channelAt(index))
                onRowDeleteRequested: index => listState.deleteChannel(listState.channels.channelAt(index))

                delegate: SwipeActionRow {
                    id: row
                    required property var channel
                    required property int index
                    readonly property string rowTitle: presenter.title
                    group: swipeGroup
                    rowColor: AppTheme.appBackground
                    paneShare: presenter.canDelete ? 0.4 : 0.2
                    actions: presenter.canDelete ? [moreAction, deleteAction] : [moreAction]

                    ChannelPresenter {
                        id: presenter
                        channel: row.channel
                        accentColor: Material.accentColor
                    }
                    Action {
                        id: moreAction
                        text: AppLocalizations.more
                        icon.source: tab.iconRoot + "keyboard_control.svg"
                        onTriggered: tab.showInfo(row.channel)
                    }
                    Action {
                        id: deleteAction
                        text: AppLocalizations.delete
                        icon.source: tab.iconRoot + "Icon_delete.svg"
                        icon.color: "#E53935"
                        onTriggered: listState.deleteChannel(row.channel)
                    }

                    KorviChannelListTile {
                        width: row.width
                        presenter: presenter
                        focusPolicy: Qt.NoFocus
                        highlighted: row.ListView.isCurrentItem && channels.activeFocus
                        onTapped: {
                            swipeGroup.closeAll()
                            channels.currentIndex = row.index
                            listState.openChannel(row.channel)
                        }
                        onMenuRequested: tab.showInfo(row.channel)
                        onDeleteRequested: listState.deleteChannel(row.channel)
                    }
                }

                emptyView: Component {
                    ColumnLayout {
                        spacing: 16
                        Item { Layout.fillHeight: true }
                        Icon {
                            Layout.alignment: Qt.AlignHCenter
                            name: "Icon_message"
                            size: 148
                            color: UiPalette.secondaryText(Material.theme)
                        }
                        Button {
                            Layout.alignment: Qt.AlignHCenter
                            flat: true
                            text: "Join Channels"
                            font.bold: true
                            Material.foreground: Material.accentColor
                            Accessible.name: text
                            onClicked: listState.joinChannels()
                        }
                        Item { Layout.fillHeight: true }
                    }
                }
            }

            ChannelListView {
                id: results
                objectName: "searchResults"
                anchors.fill: parent
                pagedModel: listState.results
                opacity: listState.isSearching ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 350 } }
                Accessible.name: "Search results"
                focus: listState.isSearching

                onRowActivated: index => listState.openResult(index)

                delegate: KorviMessageSearchListTile {
                    id: result
                    required property var message
                    required property var user
                    required property string channelName
                    required property var createdAt
                    required property int index
                    focusPolicy: Qt.NoFocus
                    highlighted: ListView.isCurrentItem && results.activeFocus
                    authorName: user ? (user.name.length > 0 ? user.name : user.id) : ""
                    authorId: user ? user.id : ""
                    authorImage: user ? user.image : ""
                    authorOnline: user ? user.online : false
                    title: ChatText.searchResultTitle(message, channelName)
                    preview: ChatText.preview(message, listState.searchText, Material.accentColor)
                    plainPreview: ChatText.plainPreview(message, listState.searchText)
                    dateText: ChatText.listDate(createdAt)
                    onTapped: {
                        results.forceActiveFocus()
                        results.currentIndex = index
                        listState.openResult(index)
                    }
                }

                emptyView: Component {
                    Flickable {
                        contentHeight: noResults.implicitHeight
                        ColumnLayout {
                            id: noResults
                            width: parent.width
                            spacing: 0
                            Icon {
                                Layout.alignment: Qt.AlignHCenter
                                Layout.margins: 24
                                name: "Icon_search"
                                size: 96
                                color: "grey"
                            }
                            Label {
                                Layout.alignment: Qt.AlignHCenter
                                text: AppLocalizations.noResults
                                color: UiPalette.secondaryText(Material.theme)
                            }
                        }
                    }
                }
            }
        }
    }

    ChannelPresenter {
        id: sheetPresenter
        channel: tab.sheetChannel
    }
    ChannelInfoSheet {
        id: infoSheet
        parent: Overlay.overlay
        title: sheetPresenter.title
        memberCount: sheetPresenter.memberCount
        onlineCount: sheetPresenter.onlineCount
        members: sheetPresenter.memberStrip
        canLeave: sheetPresenter.canLeave
        canDelete: sheetPresenter.canDelete
        viewInfoText: AppLocalizations.viewInfo
        leaveText: AppLocalizations.leaveConversation
        deleteText: AppLocalizations.delete
        cancelText: AppLocalizations.cancel
        onViewInfo: listState.viewInfo(tab.sheetChannel)
        onLeave: listState.leaveChannel(tab.sheetChannel)
        onDeleteRequested: listState.deleteChannel(tab.sheetChannel)
        onClosed: channels.forceActiveFocus()
    }
}
