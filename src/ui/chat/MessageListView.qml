import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A conversation's messages, newest at the bottom, over a model whose row 0 is the newest
// message: new messages and older pages arrive without moving what the reader looks at.
// A button brings the reader back to the newest message and counts what arrived meanwhile;
// the typing line lies over the bottom edge. It reports which rows are in view; a control
// takes the reader to the first unread message while it is out of view.
Item {
    id: root

    property alias model: list.model
    property alias listView: list
    property string typingText
    property color pageColor: Material.backgroundColor
    property color ownMessageColor: "#DCEBFF"
    property color othersMessageColor: "#F1F1F1"
    property color messageTextColor: Material.foreground
    property color authorColor: Material.accent
    // One player per voice note address, kept while the list scrolls and reuses delegates.
    readonly property VoicePlayerPool voicePlayers: VoicePlayerPool {}
    // The page's attachment states (its ChannelAttachmentsState): file tiles, image sizes.
    property var attachmentStates: null
    // Rows that arrived at the bottom while the reader was further up.
    property int newWhileAway: 0
    // The first unread message is out of view (the page decides).
    property bool showJumpToUnread: false
    // The loaded messages end before the channel's newest.
    property bool hasNewer: false
    // The round button that brings the reader back to the newest message.
    property bool showsScrollToBottom: true
    // Swiping a message sideways (or R on it) asks to reply to it.
    property bool swipeToReply: false

    signal menuRequested(string messageId, Item item)
    signal linkActivated(string link)
    signal threadRequested(string messageId)
    signal retryRequested(string messageId)
    // An image of a message was clicked: its position among the message's images.
    signal mediaRequested(string messageId, int position)
    signal olderRequested()
    signal quotedRequested(string messageId)
    signal newerRequested()
    signal newestRequested()
    signal jumpToUnreadRequested()
    signal replyRequested(string messageId)
    // The newest and oldest rows in view (row 0 the newest), -1 when there are none.
    signal rowsInView(int newestRow, int oldestRow)

    function positionAt(row) {
        if (row >= 0 && row < list.count) {
            // Rows made by the first placing take their real heights only then, which can
            // move the row away again: place it a second time on the settled layout.
            for (let pass = 0; pass < 2; ++pass) {
                list.forceLayout()
                list.positionViewAtIndex(row, ListView.Center)
            }
        }
    }
    function scrollToNewest() {
        list.forceLayout()
        list.positionViewAtBeginning()
        // The newest row sits above the bottom margin: the list then counts as at its end.
        list.contentY = Math.max(list.contentY, list.originY + list.contentHeight + list.bottomMargin - list.height)
        newWhileAway = 0
    }
    readonly property bool atNewest: list.atYEnd || list.count === 0
    function reportRowsInView() {
        if (list.count === 0) {
            rowsInView(-1, -1)
            return
        }
        const x = list.width / 2
        const newest = list.indexAt(x, list.contentY + list.height - list.bottomMargin - 1)
        const oldest = list.indexAt(x, list.contentY + list.topMargin + 1)
        // Above the oldest row lies nothing when the messages do not fill the view.
        rowsInView(newest < 0 ? 0 : newest, oldest < 0 ? list.count - 1 : oldest)
    }

    Accessible.role: Accessible.List
    Accessible.name: "Messages"

    ListView {
        id: list
        anchors.fill: parent
        verticalLayoutDirection: ListView.BottomToTop
        reuseItems: true
        cacheBuffer: 800
        clip: true
        keyNavigationEnabled: true
        activeFocusOnTab: true
        boundsBehavior: Flickable.StopAtBounds
        bottomMargin: 8
        topMargin: 8

        // What the delegates read and call.
        readonly property color ownMessageColor: root.ownMessageColor
        readonly property color othersMessageColor: root.othersMessageColor
        readonly property color messageTextColor: root.messageTextColor
        readonly property color pageColor: root.pageColor
        readonly property color authorColor: root.authorColor
        readonly property VoicePlayerPool voicePlayers: root.voicePlayers
        readonly property var attachmentStates: root.attachmentStates
        function menuRequested(id, item) { root.menuRequested(id, item) }
        function linkActivated(link) { root.linkActivated(link) }
        function threadRequested(id) { root.threadRequested(id) }
        function retryRequested(id) { root.retryRequested(id) }
        function mediaRequested(id, position) { root.mediaRequested(id, position) }
        function jumpTo(id) { root.quotedRequested(id) }

        delegate: MessageView {}
        Keys.onMenuPressed: if (currentItem) currentItem.openMenu()
        Keys.onPressed: event => {
            if (root.swipeToReply && event.key === Qt.Key_R && event.modifiers === Qt.NoModifier && currentItem) {
                root.replyRequested(currentItem.messageId)
                event.accepted = true
            }
        }

        ScrollBar.vertical: ScrollBar {}

        // Older pages load when the reader nears the oldest loaded message.
        onAtYBeginningChanged: if (atYBeginning && count > 0) root.olderRequested()
        onAtYEndChanged: {
            if (atYEnd)
                root.newWhileAway = 0
            if (atYEnd && root.hasNewer)
                root.newerRequested()
        }
        onContentYChanged: Qt.callLater(root.reportRowsInView)
        onHeightChanged: Qt.callLater(root.reportRowsInView)
        onCountChanged: Qt.callLater(root.reportRowsInView)
        Component.onCompleted: Qt.callLater(root.reportRowsInView)

        Connections {
            target: list.model
            ignoreUnknownSignals: true
            function onRowsInserted(parent, first, last) {
                if (first === 0 && !root.atNewest)
                    root.newWhileAway += last - first + 1
            }
        }
    }

    // A sideways swipe over a message replies to it.
    DragHandler {
        id: swipe
        enabled: root.swipeToReply
        target: null
        xAxis.enabled: true
        yAxis.enabled: false
        property point pressedAt
        property real swiped: 0
        onTranslationChanged: if (active) swiped = translation.x
        onActiveChanged: {
            if (active) {
                pressedAt = centroid.pressPosition
                swiped = 0
                return
            }
            const item = Math.abs(swiped) >= 60 ? list.itemAt(pressedAt.x + list.contentX, pressedAt.y + list.contentY) : null
            if (item)
                root.replyRequested(item.messageId)
        }
    }

    // Floating date of the topmost visible message.
    Label {
        id: floatingDate
        anchors.top: parent.top
        anchors.topMargin: jumpToUnread.visible ? jumpToUnread.height + 20 : 12
        anchors.horizontalCenter: parent.horizontalCenter
        readonly property Item topItem: list.itemAt(list.width / 2, list.contentY + 4)
        visible: list.moving && topItem !== null
        text: topItem ? Qt.formatDate(topItem.day, "MMMM d, yyyy") : ""
        font.pixelSize: 12
        font.bold: true
        padding: 4
        leftPadding: 12
        rightPadding: 12
        color: UiPalette.secondaryText(Material.theme)
        background: Rectangle { radius: height / 2; color: root.pageColor; opacity: 0.9 }
    }

    Button {
        id: jumpToUnread
        objectName: "jumpToFirstUnread"
        anchors.top: parent.top
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.showJumpToUnread
        text: "Jump to first unread"
        Material.elevation: 2
        Accessible.role: Accessible.Button
        Accessible.name: text
        onClicked: root.jumpToUnreadRequested()
    }

    RoundButton {
        id: toBottom
        objectName: "scrollToBottom"
        anchors.right: parent.right
        anchors.bottom: typing.top
        anchors.margins: 12
        visible: root.showsScrollToBottom && (!root.atNewest || root.hasNewer)
        icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_down.svg"
        Material.elevation: 2
        Accessible.name: root.newWhileAway > 0 ? "Scroll to bottom, " + root.newWhileAway + " new" : "Scroll to bottom"
        onClicked: root.newestRequested()
        UnreadCountIndicator {
            count: root.newWhileAway
            anchors.right: parent.right
            anchors.top: parent.top
        }
    }

    Rectangle {
        id: typing
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: root.typingText.length > 0 ? typingLabel.implicitHeight + 8 : 0
        visible: height > 0
        color: Qt.rgba(root.pageColor.r, root.pageColor.g, root.pageColor.b, 0.9)
        Label {
            id: typingLabel
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            text: root.typingText
            font.pixelSize: 12
            color: "#7A7A7A"
        }
    }
}
