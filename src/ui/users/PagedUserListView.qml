import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvi.Ui

// A list of people over a paged model (the chat kit's user list): the next page is asked
// for when the view comes near the end; a spinner while the first page loads; the kit's
// error text with Retry when it failed; a large search icon over "No user matches these
// keywords..." when nothing matched. The caller gives the row delegate.
ListView {
    id: list
    property string emptyText: "No user matches these keywords..."

    clip: true
    keyNavigationEnabled: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    Accessible.role: Accessible.List

    function nearEnd() {
        if (model && model.hasMore && model.loaded && contentHeight - contentY - height + originY < 300)
            model.fetchNextPage()
    }
    onContentYChanged: nearEnd()
    onContentHeightChanged: nearEnd()
    onHeightChanged: nearEnd()

    BusyIndicator {
        anchors.centerIn: parent
        visible: list.model && list.model.status === 1 && list.count === 0
        running: visible
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 12
        visible: list.model && list.model.status === 4 && list.count === 0
        Label {
            width: parent.width
            text: list.model ? list.model.errorText : ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Button {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Retry"
            Accessible.name: text
            onClicked: list.model.refresh()
        }
    }

    EmptyStateView {
        anchors.centerIn: parent
        width: parent.width
        visible: list.model && list.model.loaded && list.count === 0
        iconName: "Icon_search"
        iconSize: 96
        iconColor: "#7A7A7A"
        title: list.emptyText
    }
}
