import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A list over a paged model (the kit's channel list or message search controller):
// separators, pull-to-refresh (and F5), the next page once the third row from the end
// shows, and views for loading, failure (with Retry), an empty list, a page loading at
// the end and a page that failed at the end.
//
//   ChannelListView {
//       pagedModel: state.channels       // count, loaded, hasMore, status, errorText,
//                                        // refresh(), fetchNextPage()
//       delegate: ...                    // rows
//       emptyView: Component { ... }     // shown when the loaded list is empty
//       onRowActivated: index => ...     // Enter or Return on the current row
//       onRowMenuRequested: index => ... // Shift+F10 or the Menu key
//       onRowDeleteRequested: index => ...  // Delete
//   }
//
// Keys: arrows, Home/End and PgUp/PgDn move the current row; F5 refreshes.
ListView {
    id: list

    property var pagedModel
    property Component emptyView
    property string retryText: "Retry"
    property string failedText: "Something went wrong"
    property string failedMoreText: "Could not load more."

    // The model's status values (PagedListModel.Status).
    readonly property int statusLoading: 1
    readonly property int statusLoadingMore: 3
    readonly property int statusFailed: 4
    readonly property bool pulling: contentY < originY - 70

    model: pagedModel
    clip: true
    reuseItems: true
    boundsBehavior: Flickable.DragAndOvershootBounds
    keyNavigationEnabled: true
    activeFocusOnTab: true
    currentIndex: -1

    Accessible.role: Accessible.List

    signal rowActivated(int index)
    signal rowMenuRequested(int index)
    signal rowDeleteRequested(int index)

    function loadMoreWhenNearEnd() {
        if (!pagedModel || !pagedModel.hasMore || count === 0)
            return
        const last = indexAt(contentX + 1, contentY + height - 2)
        if (last >= count - 3 || (last < 0 && contentHeight <= height))
            pagedModel.fetchNextPage()
    }
    onContentYChanged: loadMoreWhenNearEnd()
    onCountChanged: Qt.callLater(loadMoreWhenNearEnd)
    onHeightChanged: Qt.callLater(loadMoreWhenNearEnd)
    onMovementEnded: loadMoreWhenNearEnd()
    onDragEnded: if (pulling && pagedModel) pagedModel.refresh()
    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_F5 && list.pagedModel) {
            list.pagedModel.refresh()
            event.accepted = true
        } else if (event.key === Qt.Key_Home && list.count > 0) {
            list.currentIndex = 0
            list.positionViewAtBeginning()
            event.accepted = true
        } else if (event.key === Qt.Key_End && list.count > 0) {
            list.currentIndex = list.count - 1
            event.accepted = true
        } else if (event.key === Qt.Key_PageDown && list.count > 0) {
            list.currentIndex = Math.min(list.count - 1, Math.max(0, list.currentIndex) + 8)
            event.accepted = true
        } else if (event.key === Qt.Key_PageUp && list.count > 0) {
            list.currentIndex = Math.max(0, list.currentIndex - 8)
            event.accepted = true
        } else if (list.currentIndex < 0) {
            return
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            list.rowActivated(list.currentIndex)
            event.accepted = true
        } else if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            list.rowMenuRequested(list.currentIndex)
            event.accepted = true
        } else if (event.key === Qt.Key_Delete) {
            list.rowDeleteRequested(list.currentIndex)
            event.accepted = true
        }
    }

    // The pull-to-refresh spinner above the first row.
    BusyIndicator {
        parent: list
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: 32
        height: 32
        running: list.contentY < list.originY - 10 || (list.pagedModel && list.pagedModel.status === list.statusLoading && list.count > 0)
        visible: running
    }

    footer: Item {
        width: list.width
        height: moreBusy.visible || moreFailed.visible ? 48 : 0
        BusyIndicator {
            id: moreBusy
            anchors.centerIn: parent
            width: 28
            height: 28
            visible: !!list.pagedModel && list.pagedModel.status === list.statusLoadingMore
            running: visible
        }
        RowLayout {
            id: moreFailed
            anchors.centerIn: parent
            visible: !!list.pagedModel && list.count > 0 && list.pagedModel.hasMore &&
                     list.pagedModel.status !== list.statusLoadingMore && list.pagedModel.errorText.length > 0
            Label { text: list.failedMoreText; color: UiPalette.secondaryText(Material.theme) }
            Button {
                flat: true
                text: list.retryText
                Accessible.name: list.retryText
                onClicked: list.pagedModel.fetchNextPage()
            }
        }
    }

    // Loading, failure and empty views over the list's area.
    Item {
        parent: list
        anchors.fill: parent
        visible: list.count === 0

        BusyIndicator {
            anchors.centerIn: parent
            visible: !!list.pagedModel && (list.pagedModel.status === list.statusLoading || list.pagedModel.status === 0)
            running: visible
        }
        ColumnLayout {
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 360)
            visible: !!list.pagedModel && list.pagedModel.status === list.statusFailed
            spacing: 8
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: list.failedText
                textFormat: Text.PlainText
            }
            Button {
                Layout.alignment: Qt.AlignHCenter
                text: list.retryText
                Accessible.name: list.retryText
                onClicked: list.pagedModel.refresh()
            }
        }
        Loader {
            anchors.fill: parent
            active: !!list.pagedModel && list.pagedModel.loaded && list.count === 0 && list.emptyView !== null
            sourceComponent: list.emptyView
        }
    }
}
