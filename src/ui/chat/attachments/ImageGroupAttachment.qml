import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvi.Ui

// A message's images together in a box of at most 200 by 200: two side by side, three as
// one tall and two small, four or more in a 2 by 2 grid whose last cell counts the rest.
// Each picture is clipped to its cell and decoded at the cell's size. A click opens the
// media viewer at that image.
Item {
    id: root
    property var attachments    // the page's ChannelAttachmentsState
    property var images: []     // [{attachment, index, tile}]
    property string authorName
    property real side: 200
    readonly property int count: images.length
    readonly property real gap: 2
    readonly property real half: (side - gap) / 2

    signal opened(int position)

    implicitWidth: side
    implicitHeight: side

    function cellRect(i) {
        if (count === 2)
            return Qt.rect(i * (half + gap), 0, half, side)
        if (count === 3)
            return i === 0 ? Qt.rect(0, 0, half, side) : Qt.rect(half + gap, (i - 1) * (half + gap), half, half)
        return Qt.rect((i % 2) * (half + gap), Math.floor(i / 2) * (half + gap), half, half)
    }

    Repeater {
        model: Math.min(root.count, 4)
        delegate: AbstractButton {
            id: cell
            required property int index
            readonly property var entry: root.images[index]
            readonly property rect area: root.cellRect(index)
            readonly property int hidden: index === 3 ? root.count - 4 : 0
            x: area.x
            y: area.y
            width: area.width
            height: area.height
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Graphic
            Accessible.name: "Photo " + (index + 1) + " of " + root.count + (root.authorName.length > 0 ? " by " + root.authorName : "")
            Accessible.onPressAction: clicked()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: root.opened(index)
            background: Rectangle { color: Qt.rgba(0.5, 0.5, 0.5, 0.15) }
            contentItem: Item {
                Image {
                    anchors.fill: parent
                    source: !cell.entry ? ""
                          : root.attachments ? root.attachments.thumbnailSource(cell.entry.attachment, "clip")
                          : "image://korvi/clip/" + encodeURIComponent(cell.entry.attachment.imageUrl || cell.entry.attachment.thumbUrl)
                    sourceSize: Qt.size(cell.width, cell.height)
                    fillMode: Image.PreserveAspectCrop
                    clip: true
                    asynchronous: true
                }
                Rectangle {
                    anchors.fill: parent
                    visible: cell.hidden > 0
                    color: Qt.rgba(0, 0, 0, 0.5)
                    Label {
                        anchors.centerIn: parent
                        text: "+" + cell.hidden
                        color: "white"
                        font.pixelSize: 22
                        font.bold: true
                    }
                }
                UploadRing {
                    anchors.centerIn: parent
                    tile: cell.entry ? cell.entry.tile : null
                }
                Rectangle {
                    anchors.fill: parent
                    visible: cell.activeFocus
                    color: "transparent"
                    border.width: 2
                    border.color: Material.accent
                }
            }
        }
    }
}
