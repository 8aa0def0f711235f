import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvi.Ui

// A message's only image, its longer side 180 (the size the page's attachments give),
// decoded at that size through the image cache. While it uploads, the upload ring lies
// over it. A click opens the media viewer at it.
AbstractButton {
    id: root
    property var attachments   // the page's ChannelAttachmentsState
    property var attachment
    property var tile          // its AttachmentTileState
    property string authorName
    readonly property size displaySize: attachments ? attachments.singleImageSize(attachment) : Qt.size(180, 180)

    implicitWidth: displaySize.width
    implicitHeight: displaySize.height
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Graphic
    Accessible.name: authorName.length > 0 ? "Photo by " + authorName : "Photo"
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle { color: Qt.rgba(0.5, 0.5, 0.5, 0.15) }
    contentItem: Item {
        Image {
            anchors.fill: parent
            // Without the page's attachments (a list that has none) the image cache still draws it.
            source: root.attachments ? root.attachments.thumbnailSource(root.attachment, "scale")
                  : "image://korvi/scale/" + encodeURIComponent(root.attachment.imageUrl || root.attachment.thumbUrl)
            sourceSize: Qt.size(root.displaySize.width, root.displaySize.height)
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        UploadRing {
            anchors.centerIn: parent
            tile: root.tile
        }
        Rectangle {
            anchors.fill: parent
            visible: root.activeFocus
            color: "transparent"
            border.width: 2
            border.color: Material.accent
        }
    }
}
