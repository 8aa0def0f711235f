import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Qt5Compat.GraphicalEffects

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
    // Square corners (a piece of a group's picture).
    property bool square: false
    property int size: 40

    implicitWidth: size
    implicitHeight: size

    // Dark enough that the white initials keep 4.5:1 on each.
    readonly property var palette: ["#3949AB", "#00796B", "#C62828", "#8E24AA", "#BF360C", "#1565C0", "#6D4C41", "#2E7D32"]
    Accessible.role: Accessible.Graphic
    Accessible.name: name.length > 0 ? name : userId
    function colourFor(key) {
        let hash = 0
        for (let i = 0; i < key.length; ++i)
            hash = (hash * 31 + key.charCodeAt(i)) >>> 0
        return palette[hash % palette.length]
    }
    function initials(text) {
        const words = text.trim().split(/\s+/).filter(w => w.length > 0)
        if (words.length === 0)
            return "?"
        if (words.length === 1)
            return words[0].substring(0, 2).toUpperCase()
        return (words[0][0] + words[words.length - 1][0]).toUpperCase()
    }

    Rectangle {
        id: disc
        anchors.fill: parent
        radius: avatar.square ? 0 : width / 2
        color: avatar.colourFor(avatar.userId.length > 0 ? avatar.userId : avatar.name)
        visible: picture.status !== Image.Ready
        Label {
            anchors.centerIn: parent
            text: avatar.initials(avatar.name.length > 0 ? avatar.name : avatar.userId)
            color: "white"
            font.pixelSize: Math.max(9, Math.min(avatar.width, avatar.height) * 0.38)
            font.bold: true
        }
    }

    Image {
        id: picture
        anchors.fill: parent
        source: avatar.image
        fillMode: Image.PreserveAspectCrop
        sourceSize: Qt.size(avatar.size * 2, avatar.size * 2)
        asynchronous: true
        visible: false
    }
    Rectangle {
        id: mask
        anchors.fill: parent
        radius: avatar.square ? 0 : width / 2
        visible: false
    }
    OpacityMask {
        anchors.fill: parent
        source: picture
        maskSource: mask
        visible: picture.status === Image.Ready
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
