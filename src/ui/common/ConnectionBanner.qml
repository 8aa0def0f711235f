import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A small tile at the top centre of a screen's content telling that the chat connection
// is down: hidden while connected, "Reconnecting..." while connecting, else
// "Disconnected". Put it last in the content so that it lies over it.
//
//   ConnectionBanner { connectionState: me.connectionState }   // a ChatUserModel
Rectangle {
    id: banner

    // "connected", "connecting" or "disconnected".
    property string connectionState: "connected"
    property string connectingText: "Reconnecting..."
    property string disconnectedText: "Disconnected"
    readonly property string text: connectionState === "connecting" ? connectingText : disconnectedText

    anchors.top: parent ? parent.top : undefined
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.topMargin: 8
    z: 10
    visible: connectionState !== "connected"
    width: label.implicitWidth + 32
    height: label.implicitHeight + 12
    radius: height / 2
    // Both keep 4.5:1 under white text.
    color: connectionState === "connecting" ? "#A34D00" : "#C62828"

    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    Label {
        id: label
        anchors.centerIn: parent
        text: banner.text
        color: "white"
        font.pixelSize: 13
    }
}
