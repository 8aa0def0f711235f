import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvi.Ui

// A round picture of a user, or their initials on a colour of their own, with a green
// dot at the lower right while the user is online.
Item {
    id: avatar

    property string name
    property string userId
    property url image
    property bool online: false
    property bool showOnlineDot: true
    // The online dot at the top right instead of the lower right.
    property bool dotAtTop: false
    property int size: 40

    implicitWidth: size
    implicitHeight: size

    Accessible.role: Accessible.Graphic
    Accessible.name: name.length > 0 ? name : userId

    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        color: AvatarImages.colourFor(avatar.userId.length > 0 ? avatar.userId : avatar.name)
        visible: picture.status !== Image.Ready
        Label {
            anchors.centerIn: parent
            text: AvatarImages.initials(avatar.name.length > 0 ? avatar.name : avatar.userId)
            color: "white"
            font.pixelSize: Math.max(9, Math.min(avatar.width, avatar.height) * 0.38)
            font.bold: true
        }
    }

    Image {
        id: picture
        anchors.fill: parent
        source: AvatarImages.pictureUrl(avatar.image.toString(), 0.5)
        // Logical size: Qt asks the provider for it times the screen scale.
        sourceSize: Qt.size(avatar.size, avatar.size)
        visible: status === Image.Ready
    }

    Rectangle {
        visible: avatar.online && avatar.showOnlineDot
        width: Math.max(8, avatar.size * 0.26)
        height: width
        radius: width / 2
        color: "#20C94A"
        border.width: 2
        border.color: Material.backgroundColor
        anchors.right: parent.right
        anchors.bottom: avatar.dotAtTop ? undefined : parent.bottom
        anchors.top: avatar.dotAtTop ? parent.top : undefined
    }
}
