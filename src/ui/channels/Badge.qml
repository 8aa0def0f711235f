import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material

// A small rounded label on the accent colour ("Pro").
Rectangle {
    id: badge
    property string text
    height: 16
    width: label.implicitWidth + 10
    radius: height / 2
    color: Material.accentColor
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Label {
        id: label
        anchors.centerIn: parent
        text: badge.text
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 10
        font.bold: true
    }
}
