import QtQuick
import QtQuick.Controls
import Korvi.Ui

// An advertisement strip: the picture across the full width, at most `maxHeight` high
// (its own proportions decide below that), a click opens its link, a small close button
// over the top-right corner. Until the picture has loaded it takes no room at all.
Item {
    id: root

    property bool shown: false
    property string imageUrl
    property real maxHeight: 90

    signal openRequested()
    signal closeRequested()

    readonly property bool ready: shown && picture.status === Image.Ready && picture.implicitWidth > 0
    visible: ready
    implicitHeight: ready ? Math.min(maxHeight, width * picture.implicitHeight / picture.implicitWidth) : 0
    height: implicitHeight

    Image {
        id: picture
        anchors.fill: parent
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: root.width * Screen.devicePixelRatio
        source: root.shown && root.imageUrl !== "" ? "image://korvi/scale/" + encodeURIComponent(root.imageUrl) : ""
    }

    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.openRequested()
        Accessible.role: Accessible.Link
        Accessible.name: qsTr("Advertisement")
        Accessible.onPressAction: root.openRequested()
    }

    ToolButton {
        anchors.top: parent.top
        anchors.right: parent.right
        padding: 0
        implicitWidth: 24
        implicitHeight: 24
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Close advertisement")
        contentItem: Icon { name: "Icon_close_sml"; color: "grey"; size: 20 }
        onClicked: root.closeRequested()
    }
}
