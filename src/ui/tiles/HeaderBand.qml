import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A 30-point band in the header colours with a grey caption: "On the platform", "3 Members".
Rectangle {
    id: band
    property alias text: caption.text
    implicitHeight: 30
    implicitWidth: 100
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: band.Material.theme === Material.Dark ? "#23262A" : "#F2F4F6" }
        GradientStop { position: 1; color: band.Material.theme === Material.Dark ? "#1B1D20" : "#E9ECEF" }
    }
    Label {
        id: caption
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        color: "#7A7A7A"
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
