import QtQuick
import QtQuick.Controls

// The pictures of a post, one page at a time, with an optional "n / N" counter. Arrow
// keys turn the pages. Stands in for the kit's zoomable gallery until that view lands.
FocusScope {
    id: root
    property var sources: []
    property bool counterVisible: true
    readonly property int currentIndex: pages.currentIndex
    readonly property int count: pages.count

    clip: true
    activeFocusOnTab: count > 1
    Accessible.role: Accessible.List
    Accessible.name: count > 0 ? "Image " + (currentIndex + 1) + " of " + count : ""

    function turn(step) {
        pages.currentIndex = Math.max(0, Math.min(pages.count - 1, pages.currentIndex + step))
    }
    Keys.onLeftPressed: turn(-1)
    Keys.onRightPressed: turn(1)

    ListView {
        id: pages
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 250
        boundsBehavior: Flickable.DragAndOvershootBounds
        interactive: count > 1
        model: root.sources
        delegate: Item {
            width: pages.width
            height: pages.height
            Accessible.role: Accessible.Graphic
            Accessible.name: "Image " + (index + 1) + " of " + pages.count
            Image {
                id: picture
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                source: modelData
                sourceSize: Qt.size(width, height)
            }
            BusyIndicator {
                anchors.centerIn: parent
                running: picture.status === Image.Loading
                visible: running
            }
        }
        // Pages beyond the ends stay within reach: a removed last page moves back.
        onCountChanged: if (currentIndex >= count) currentIndex = Math.max(0, count - 1)
    }

    Label {
        objectName: "galleryCounter"
        visible: root.counterVisible && root.count > 0
        x: 20
        y: 20
        text: (root.currentIndex + 1) + " / " + root.count
        color: "white"
        font.pointSize: 17
        style: Text.Outline
        styleColor: "#66000000"
    }
}
