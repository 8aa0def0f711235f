import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// The thread of one message: its header, the parent message, the replies, and a composer
// that writes replies in the thread (none under a deleted parent). Everything it decides
// lives in ThreadPageState; this view binds to it.
FocusScope {
    id: page

    property alias channelScope: thread.channelScope
    readonly property alias pageState: thread

    ThreadPageState {
        id: thread
        onFocusComposer: Qt.callLater(() => { if (composerLoader.item && composerLoader.item.field) composerLoader.item.field.forceActiveFocus() })
        onCloseContextMenu: menu.close()
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.appBackground
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ThreadHeader {
            Layout.fillWidth: true
            channelTitle: thread.channelTitle
            textColor: AppTheme.textColor
            canGoBack: page.channelScope && page.channelScope.route ? page.channelScope.route.navigator.canPop : false
            onBack: page.channelScope.route.navigator.pop()
        }

        // The message the thread answers.
        Pane {
            id: parentPane
            objectName: "threadParent"
            Layout.fillWidth: true
            padding: 12
            Material.elevation: 0
            background: Rectangle { color: AppTheme.othersMessageBackground; opacity: 0.6 }
            activeFocusOnTab: true
            Accessible.role: Accessible.StaticText
            Accessible.name: "Thread of " + thread.parentAuthor + ": " + (thread.parentDeleted ? "Message deleted" : parentText.text)
            ColumnLayout {
                width: parent.width
                spacing: 4
                Label {
                    text: thread.parentAuthor
                    font.bold: true
                    font.pixelSize: 13
                    color: AppTheme.dark ? Qt.lighter(AppTheme.accent, 1.6) : AppTheme.accent
                }
                Label {
                    id: parentText
                    Layout.fillWidth: true
                    text: thread.parentDeleted ? "Message deleted"
                        : (thread.parentMessage ? thread.parentMessage.text : "")
                    font.italic: thread.parentDeleted
                    wrapMode: Text.Wrap
                    maximumLineCount: 6
                    elide: Text.ElideRight
                    color: thread.parentDeleted ? UiPalette.secondaryText(Material.theme) : AppTheme.textColor
                }
            }
        }

        MessageListView {
            id: messageList
            objectName: "threadReplies"
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: thread.messages
            pageColor: AppTheme.appBackground
            ownMessageColor: AppTheme.ownMessageBackground
            othersMessageColor: AppTheme.othersMessageBackground
            messageTextColor: AppTheme.textColor
            authorColor: AppTheme.dark ? Qt.lighter(AppTheme.accent, 1.6) : AppTheme.accent
            showsScrollToBottom: false
            swipeToReply: thread.showsComposer && thread.composerCase === ChannelPageState.Composer
            Accessible.name: "Replies"
            onReplyRequested: id => thread.reply(id)
            onMenuRequested: (id, item) => {
                menu.messageId = id
                menu.actions = thread.messageActions(id)
                menu.popup(item)
            }
            onRetryRequested: id => thread.retry(id)
            onOlderRequested: thread.loadOlder()
            onQuotedRequested: id => messageList.positionAt(thread.messages.rowOf(id))
        }

        Loader {
            id: composerLoader
            Layout.fillWidth: true
            active: thread.showsComposer
            visible: active
            sourceComponent: thread.composerCase === ChannelPageState.Composer ? composer
                           : thread.composerCase === ChannelPageState.JoinGroup ? joinGroup : noPermission
        }
    }

    Component {
        id: composer
        ColumnLayout {
            property alias field: messageComposer.field
            spacing: 0
            Label {
                Layout.fillWidth: true
                visible: thread.sendPermissionMissing
                text: "You don't have permission to send messages"
                horizontalAlignment: Text.AlignHCenter
                color: UiPalette.secondaryText(Material.theme)
                padding: 6
            }
            // Not focused on open: the reader first reads the thread.
            MessageComposer {
                id: messageComposer
                Layout.fillWidth: true
                input: thread.input
                mentionCandidates: thread.mentionCandidates
                onSendRequested: thread.send()
                onTyped: thread.textEdited()
                onCancelRequested: thread.input.clearQuotedMessage()
                onMentionQuery: query => thread.requestMentions(query)
                onMentionChosen: (userId, query) => thread.chooseMention(userId, query)
            }
        }
    }
    Component {
        id: joinGroup
        Button {
            property Item field: null
            text: "Join Group"
            flat: true
            Accessible.name: text
            implicitHeight: 56
            onClicked: thread.joinGroup()
        }
    }
    Component {
        id: noPermission
        Label {
            property Item field: null
            text: "You don't have permission to send messages"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: UiPalette.secondaryText(Material.theme)
            padding: 16
            Accessible.name: text
        }
    }

    MessageContextMenu {
        id: menu
        onChosen: (id, key) => thread.runMessageAction(id, key)
    }
}
