import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material

// The picture of a channel. What to draw comes as one map, as ChannelPresenter.avatar
// (Korvi.App) gives it for a channel:
//
//   KorviChannelAvatar { avatar: presenter.avatar; size: 40; onTapped: ... }
//
// avatar keys:
//   kind:     "picture" | "user" | "group"
//   picture:  image address and `letter` (shown on the accent colour while the image is
//             missing or fails): customer-service channels (the help assistant's
//             picture) and channels with an image of their own
//   user:     one person: userName, userId, userImage, online (dot at the top right)
//   group:    members: [{name, id, image}]
//
// Tapping runs `tapped` when `tappable` is set.
Item {
    id: root

    property var avatar: ({})
    property int size: 40
    property real radius: size / 2
    property bool tappable: false

    signal tapped()

    implicitWidth: size
    implicitHeight: size

    readonly property string kind: avatar && avatar.kind ? avatar.kind : "picture"

    Accessible.role: tappable ? Accessible.Button : Accessible.Graphic
    Accessible.name: avatar && avatar.label ? avatar.label : ""
    Accessible.onPressAction: if (root.tappable) root.tapped()

    // Only the kind shown is made: a list row holds one avatar, not three.
    Loader {
        anchors.fill: parent
        sourceComponent: root.kind === "user" ? userAvatar : root.kind === "group" ? groupAvatar : pictureAvatar
    }

    Component {
        id: pictureAvatar
        Rectangle {
            radius: root.radius
            color: Material.accentColor
            Label {
                anchors.centerIn: parent
                visible: picture.status !== Image.Ready
                text: root.avatar && root.avatar.letter ? root.avatar.letter : ""
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: Math.max(10, root.size * 0.42)
                color: "white"  // on the accent colour in both themes
            }
            Image {
                id: picture
                anchors.fill: parent
                source: root.avatar && root.avatar.picture
                        ? AvatarImages.pictureUrl(root.avatar.picture.toString(), root.radius / Math.max(1, root.size)) : ""
                // Logical size: Qt asks the provider for it times the screen scale.
                sourceSize: Qt.size(root.size, root.size)
            }
        }
    }

    Component {
        id: userAvatar
        UserAvatar {
            size: root.size
            dotAtTop: true
            name: root.avatar && root.avatar.userName ? root.avatar.userName : ""
            userId: root.avatar && root.avatar.userId ? root.avatar.userId : ""
            image: root.avatar && root.avatar.userImage ? root.avatar.userImage : ""
            online: !!(root.avatar && root.avatar.online)
        }
    }

    Component {
        id: groupAvatar
        GroupAvatar {
            size: root.size
            members: root.avatar && root.avatar.members ? root.avatar.members : []
        }
    }

    TapHandler {
        enabled: root.tappable
        onTapped: root.tapped()
    }
}
