import QtQuick
import QtQuick.Controls
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// The full-screen media viewer as a page inside the channel's scope.
Page {
    id: page
    property PageRoute route
    property MediaViewerState viewer

    background: Rectangle { color: "black" }

    MediaViewer {
        anchors.fill: parent
        focus: true
        viewer: page.viewer
        onCloseRequested: page.route.navigator.pop()
    }
}
