import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material

// The day between messages: a rounded label with the date, 12 above and below.
Item {
    id: divider
    property date day
    property color textColor: UiPalette.secondaryText(Material.theme)
    property color fillColor: Qt.rgba(0.5, 0.5, 0.5, 0.15)

    function label(d) {
        const today = new Date()
        const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1)
        if (d.toDateString() === today.toDateString())
            return "Today"
        if (d.toDateString() === yesterday.toDateString())
            return "Yesterday"
        return d.toLocaleDateString(Qt.locale(), d.getFullYear() === today.getFullYear() ? "dddd, MMMM d" : "MMMM d, yyyy")
    }

    implicitHeight: text.implicitHeight + 8 + 24
    implicitWidth: text.implicitWidth + 24
    Accessible.role: Accessible.StaticText
    Accessible.name: text.text

    Rectangle {
        anchors.centerIn: parent
        width: text.implicitWidth + 24
        height: text.implicitHeight + 8
        radius: height / 2
        color: divider.fillColor
        Label {
            id: text
            anchors.centerIn: parent
            text: divider.label(divider.day)
            font.pixelSize: 12
            font.bold: true
            color: divider.textColor
        }
    }
}
