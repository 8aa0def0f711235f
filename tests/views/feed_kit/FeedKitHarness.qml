// The kit views side by side, as the feed kit view test drives them.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvi.Ui
Pane {
    property bool dark: false
    property var pictures: []
    property alias gallery: gallery
    property alias post: post
    property alias like: like
    Material.theme: dark ? Material.Dark : Material.Light
    width: 420; height: 520; padding: 12
    Column {
        width: parent.width
        spacing: 8
        LinkifiedText {
            id: post
            width: parent.width
            source: "Meet-up on Saturday: https://velmora.example/meetup <b>bring</b> a friend"
        }
        ZoomableGallery { id: gallery; width: parent.width; height: 300; images: pictures }
        LikeButton {
            id: like
            onToggled: { liked = !liked; count = Math.max(0, count + (liked ? 1 : -1)) }
        }
    }
}
