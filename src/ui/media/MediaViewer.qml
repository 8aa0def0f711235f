import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.Ui

// The full-screen viewer over a list of photos and videos: the one shown fills the window
// (a picture decoded at that size; a video still until played), the author as title, the
// position, "Show in channel". Keys: Left/Right step, Home/End go to the first/last,
// Enter plays or pauses a video, Escape closes.
//
// `viewer` is the viewer's state: currentIndex, title, kind, mediaUrl, accessibleName,
// position, items.count, next(), previous(), first(), last(), showInChannel().
FocusScope {
    id: root
    property var viewer
    signal closeRequested()

    readonly property bool isVideo: viewer && viewer.kind === "video"
    readonly property color foreground: "white"

    Keys.onPressed: event => {
        switch (event.key) {
        case Qt.Key_Right: viewer.next(); break
        case Qt.Key_Left: viewer.previous(); break
        case Qt.Key_Home: viewer.first(); break
        case Qt.Key_End: viewer.last(); break
        case Qt.Key_Escape: root.closeRequested(); break
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
            if (videoLoader.item)
                videoLoader.item.toggle()
            break
        default: return
        }
        event.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Image {
        id: picture
        anchors.fill: stage
        visible: !root.isVideo
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        source: !root.isVideo && root.viewer && root.viewer.mediaUrl
                ? "image://korvi/scale/" + encodeURIComponent(root.viewer.mediaUrl) : ""
        sourceSize: Qt.size(stage.width, stage.height)
        Accessible.role: Accessible.Graphic
        Accessible.name: root.viewer ? root.viewer.accessibleName : ""
    }
    BusyIndicator {
        anchors.centerIn: stage
        running: !root.isVideo && picture.status === Image.Loading
        visible: running
    }
    Loader {
        id: videoLoader
        anchors.fill: stage
        active: root.isVideo
        // A changed source stops the player: the next video waits to be played.
        sourceComponent: MediaVideo {
            source: root.viewer.mediaUrl
            Accessible.role: Accessible.Graphic
            Accessible.name: root.viewer.accessibleName
        }
    }
    Item {
        id: stage
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 8
    }

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 56
        color: "#CC000000"
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 12
            spacing: 8
            ToolButton {
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/close.svg"
                icon.color: root.foreground
                Accessible.name: "Close"
                onClicked: root.closeRequested()
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    Layout.fillWidth: true
                    text: root.viewer ? root.viewer.title : ""
                    color: root.foreground
                    font.pixelSize: 16
                    font.bold: true
                    elide: Text.ElideRight
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Label {
                    text: root.viewer ? root.viewer.position : ""
                    color: "#DDDDDD"
                    font.pixelSize: 12
                }
            }
            Button {
                text: "Show in channel"
                flat: true
                Material.foreground: root.foreground
                Accessible.name: text
                onClicked: root.viewer.showInChannel()
            }
        }
    }

    RoundButton {
        anchors.verticalCenter: stage.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 12
        visible: root.viewer && root.viewer.currentIndex > 0
        text: "‹"
        font.pixelSize: 28
        Accessible.name: "Previous"
        onClicked: root.viewer.previous()
    }
    RoundButton {
        anchors.verticalCenter: stage.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 12
        visible: root.viewer && root.viewer.currentIndex < root.viewer.items.count - 1
        text: "›"
        font.pixelSize: 28
        Accessible.name: "Next"
        onClicked: root.viewer.next()
    }
}
