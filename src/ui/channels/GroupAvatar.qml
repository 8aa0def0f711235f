import QtQuick
import Korvi.Ui

// The picture of a group without an image of its own: up to four members' initials or
// pictures in one round tile (two halves, or a 2 x 2 grid), drawn as one image.
//
//   GroupAvatar { members: [{name: "Ann", id: "1", image: ""}, ...]; size: 40 }
Item {
    id: root

    // Each: {name, id, image}. Only the first four are drawn.
    property var members: []
    property int size: 40

    implicitWidth: size
    implicitHeight: size

    // While the tile is drawn.
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "#9E9E9E"
        visible: tile.status !== Image.Ready && root.members && root.members.length > 0
    }
    Image {
        id: tile
        anchors.fill: parent
        source: root.members && root.members.length > 0 ? AvatarImages.groupUrl(root.members, root.size) : ""
        // Logical size: Qt asks the provider for it times the screen scale.
        sourceSize: Qt.size(root.size, root.size)
    }
}
