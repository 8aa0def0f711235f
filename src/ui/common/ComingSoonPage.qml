import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// Stands where a screen is not built yet, and says so plainly.
Pane {
    id: root
    Accessible.role: Accessible.Pane
    Accessible.name: title
    property string title
    property string icon: "hourglass"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 8
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: root.icon
            size: 44
            color: UiPalette.secondaryText(Material.theme)
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: root.title
            font.pixelSize: 20
            font.bold: true
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Coming soon: this part of Korvi is not built yet."
            color: Material.foreground
        }
    }
}
