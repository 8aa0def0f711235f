import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// The messages pinned in a conversation, oldest first; more load as the reader nears the
// end. A result opens the conversation at that message on top of this screen.
Page {
    id: page
    property PageRoute route

    PinnedMessagesState {
        id: pinned
        route: page.route
    }
    readonly property var results: pinned.results

    background: Rectangle { color: AppTheme.appBackground }

    header: ToolBar {
        implicitHeight: 56
        Material.elevation: 1
        RowLayout {
            anchors.fill: parent
            spacing: 4
            ToolButton {
                visible: page.route && page.route.navigator.canPop
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
                icon.color: AppTheme.textColor
                Accessible.role: Accessible.Button
                Accessible.name: "Back"
                onClicked: page.route.navigator.pop()
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: page.route && page.route.navigator.canPop ? 0 : 16
                text: AppLocalizations.pinnedMessages
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
                color: AppTheme.textColor
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
    }

    ListView {
        id: list
        objectName: "pinnedMessages"
        anchors.fill: parent
        model: pinned.shown
        clip: true
        focus: true
        keyNavigationEnabled: true
        activeFocusOnTab: true
        Accessible.role: Accessible.List
        Accessible.name: AppLocalizations.pinnedMessages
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
            preview: ChatText.preview(message, "", Material.accentColor)
            plainPreview: ChatText.plainPreview(message, "")
            dateText: ChatText.listDate(createdAt)
            onTapped: pinned.openResult(index)
        }
        // The next page loads before the reader reaches the end.
        onContentYChanged: if (page.results && page.results.hasMore && page.results.loaded
                               && contentY + height > contentHeight - 400) page.results.fetchNextPage()
        ScrollBar.vertical: ScrollBar {}
        footer: BusyIndicator {
            width: list.width
            height: running ? 48 : 0
            running: page.results !== null && page.results.status === 3 /* LoadingMore */
            visible: running
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: page.results !== null && (page.results.status === 0 || page.results.status === 1) /* Initial, Loading */
        visible: running
        Accessible.name: AppLocalizations.loading
    }

    // The search list's error view.
    ColumnLayout {
        anchors.centerIn: parent
        visible: page.results !== null && page.results.status === 4 /* Failed */ && list.count === 0
        spacing: 12
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: AppLocalizations.somethingWentWrongErrorMessage
            font.pixelSize: 16
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: page.width - 48
            text: page.results ? page.results.errorText : ""
            wrapMode: Text.WordWrap
            color: UiPalette.secondaryText(Material.theme)
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            text: "Retry"
            Accessible.name: text
            onClicked: page.results.refresh()
        }
    }

    EmptyStateView {
        objectName: "noPinnedItems"
        anchors.fill: parent
        visible: page.results !== null && page.results.loaded && list.count === 0
        iconName: "pin"
        iconSize: 136
        title: AppLocalizations.noPinnedItems
        hint: AppLocalizations.longPressMessage.replace(/\n/g, "<br>") + " <b>" + AppLocalizations.pinToConversation + "</b>"
        textColor: AppTheme.textColor
    }
}
