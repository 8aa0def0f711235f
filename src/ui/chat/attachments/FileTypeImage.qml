import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvi.Ui

// The small picture at the start of a file tile: the image itself, a video's first frame
// (with a small spinner while it is made), or an icon labelled by the file's type. A
// picture that cannot be loaded gives way to the icon.
Item {
    id: root
    property var tile  // AttachmentTileState
    readonly property string kind: tile ? tile.fileKind : "other"
    readonly property string source: tile ? tile.previewSource : ""
    readonly property bool showsPicture: kind !== "other" && source.length > 0 && picture.status !== Image.Error
    implicitWidth: 33.33
    implicitHeight: 40

    Image {
        id: picture
        anchors.fill: parent
        visible: root.showsPicture
        source: root.kind !== "other" ? root.source : ""
        sourceSize: Qt.size(root.width, root.height)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        clip: true
    }
    BusyIndicator {
        anchors.centerIn: parent
        width: 20
        height: 20
        padding: 0
        visible: root.kind === "video" && root.showsPicture && picture.status === Image.Loading
        running: visible
    }
    Item {
        anchors.fill: parent
        visible: !root.showsPicture
        Icon {
            anchors.centerIn: parent
            name: "files"
            size: Math.min(parent.width, parent.height) + 4
            color: UiPalette.secondaryText(Material.theme)
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 5
            visible: text.length > 0
            text: root.tile ? root.tile.iconLabel : ""
            font.pixelSize: 8
            font.bold: true
            color: UiPalette.accentText(Material.theme, Material.accent)
        }
    }
}
