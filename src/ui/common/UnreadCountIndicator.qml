import QtQuick
import QtQuick.Controls

// A small red badge with the number of unread messages; hidden at zero.
Rectangle {
    id: badge
    property int count: 0
    visible: count > 0
    height: 16
    width: Math.max(height, label.implicitWidth + 8)
    radius: height / 2
    color: "#C62828"  // white text keeps 4.5:1 on it
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text
    Label {
        id: label
        anchors.centerIn: parent
        text: badge.count > 99 ? "99+" : badge.count
        color: "white"
        font.pixelSize: 10
        font.bold: true
    }
}
