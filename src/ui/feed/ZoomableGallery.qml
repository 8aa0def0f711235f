import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Qt5Compat.GraphicalEffects
import Korvi.Ui

// The images of one post, one page at a time: swiped or dragged sideways with bouncing
// ends, turned by the arrow keys (Home and End go to the first and last), each page
// zoomable (pinch, or the wheel: with Ctrl inside a list, alone when shown full screen)
// and movable while zoomed. A page starts at the size that just fits; it zooms out no
// further than `minimumZoom` of that (1: fit, 0.8: 80 % of fit). Pictures are decoded at
// the size they are drawn. Enter (or a tap) activates the page shown; Escape asks to
// close a gallery shown full screen.
//
// `images` lists image addresses; an empty one is a page still waiting for its address.
// A page shows a spinner until its picture has arrived.
FocusScope {
    id: root
    property var images: []
    property int currentIndex: 0
    property bool showCounter: true
    property real minimumZoom: 1.0
    property real maximumZoom: 4.0
    property bool fullScreen: false
    property real radius: 12
    readonly property int count: images ? images.length : 0
    // A page was tapped, or Enter pressed on it (to open it full screen, say).
    signal activated(int index)
    // Escape while shown full screen.
    signal closeRequested()

    implicitHeight: 300
    activeFocusOnTab: true

    // Named as a whole; each page is named "Image n of N", and the page shown is told.
    Accessible.role: Accessible.List
    Accessible.name: "Images"
    Accessible.description: count > 0 ? pageName(currentIndex) : "No images"

    function pageName(index) {
        return "Image " + (index + 1) + " of " + count
    }
    function turnTo(index) {
        if (count === 0)
            return
        currentIndex = Math.max(0, Math.min(count - 1, index))
    }
    // Images that went away leave the index on the last one still there (0 with none).
    onCountChanged: currentIndex = Math.max(0, Math.min(count - 1, currentIndex))

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Right)
            turnTo(currentIndex + 1)
        else if (event.key === Qt.Key_Left)
            turnTo(currentIndex - 1)
        else if (event.key === Qt.Key_Home)
            turnTo(0)
        else if (event.key === Qt.Key_End)
            turnTo(count - 1)
        else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && count > 0)
            activated(currentIndex)
        else if (event.key === Qt.Key_Escape && fullScreen)
            closeRequested()
        else
            return
        event.accepted = true
    }

    Item {
        id: stage
        anchors.fill: parent
        clip: true
        // The software renderer has no shader effects: there the corners stay square.
        layer.enabled: root.radius > 0 && GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: stage.width
                height: stage.height
                radius: root.radius
            }
        }

        ListView {
            id: pages
            anchors.fill: parent
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            highlightMoveDuration: 250
            boundsBehavior: Flickable.DragAndOvershootBounds
            boundsMovement: Flickable.FollowBoundsBehavior
            // A zoomed page takes the drags itself, to move the picture.
            interactive: root.count > 1 && (!currentItem || currentItem.zoom <= 1)
            currentIndex: root.currentIndex
            // -1 only while the list is empty: the gallery keeps 0 then.
            onCurrentIndexChanged: if (currentIndex >= 0 && root.currentIndex !== currentIndex) root.currentIndex = currentIndex
            model: root.images
            clip: true
            reuseItems: true

            delegate: Item {
                id: page
                required property int index
                required property string modelData
                property real zoom: 1.0
                width: pages.width
                height: pages.height
                ListView.onReused: zoom = 1.0

                // Zooms by `factor` about `at` (a point of the page), keeping the point of
                // the picture under it in place.
                function zoomBy(factor, at) {
                    const next = Math.max(root.minimumZoom, Math.min(root.maximumZoom, zoom * factor))
                    const fx = (view.contentX + at.x) / view.contentWidth
                    const fy = (view.contentY + at.y) / view.contentHeight
                    zoom = next
                    view.contentX = Math.max(0, Math.min(view.contentWidth - width, fx * view.contentWidth - at.x))
                    view.contentY = Math.max(0, Math.min(view.contentHeight - height, fy * view.contentHeight - at.y))
                }

                Flickable {
                    id: view
                    anchors.fill: parent
                    contentWidth: Math.max(width, width * page.zoom)
                    contentHeight: Math.max(height, height * page.zoom)
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: page.zoom > 1
                    clip: page.zoom > 1

                    Image {
                        id: picture
                        width: view.width * page.zoom
                        height: view.height * page.zoom
                        x: page.zoom < 1 ? (view.width - width) / 2 : 0
                        y: page.zoom < 1 ? (view.height - height) / 2 : 0
                        source: page.modelData
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        // Decoded at the drawn size, in whole steps of zoom so that a turn of
                        // the wheel does not decode again.
                        sourceSize: Qt.size(view.width * Math.max(1, Math.ceil(page.zoom)),
                                            view.height * Math.max(1, Math.ceil(page.zoom)))
                        Accessible.role: Accessible.Graphic
                        Accessible.name: root.pageName(page.index)
                    }
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    running: page.modelData.length === 0 || picture.status === Image.Loading
                    visible: running
                }
                TapHandler {
                    onTapped: root.activated(page.index)
                    onDoubleTapped: page.zoomBy(page.zoom > 1 ? 1 / page.zoom : 2, point.position)
                }
                WheelHandler {
                    target: null
                    acceptedModifiers: root.fullScreen ? Qt.KeyboardModifierMask : Qt.ControlModifier
                    onWheel: event => page.zoomBy(event.angleDelta.y > 0 ? 1.25 : 0.8, point.position)
                }
                PinchHandler {
                    target: null
                    property real startZoom: 1.0
                    onActiveChanged: if (active) startZoom = page.zoom
                    onActiveScaleChanged: page.zoomBy(startZoom * activeScale / page.zoom, centroid.position)
                }
            }
        }
    }

    Label {
        x: 20
        y: 20
        visible: root.showCounter && root.count > 0
        text: (root.currentIndex + 1) + " / " + root.count
        color: "white"
        font.pointSize: 17
        style: Text.Raised
        styleColor: "#80000000"
        Accessible.ignored: true
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: "transparent"
        border.width: 2
        visible: root.activeFocus
        border.color: Material.accent
    }
}
