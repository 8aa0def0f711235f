import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App

// A gallery's title bar: back and the title, on the bar colour.
ToolBar {
    id: bar
    property string title
    signal back()
    implicitHeight: 56
    Material.background: AppTheme.barBackground
    Material.elevation: 1
    RowLayout {
        anchors.fill: parent
        anchors.rightMargin: 12
        spacing: 4
        ToolButton {
            icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
            icon.color: AppTheme.textColor
            Accessible.name: "Back"
            onClicked: bar.back()
        }
        Label {
            Layout.fillWidth: true
            text: bar.title
            font.pixelSize: 16
            font.bold: true
            color: AppTheme.textColor
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
}
