import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The header of a thread: back, "Thread Reply" and the conversation it belongs to.
ToolBar {
    id: header

    property string channelTitle
    property bool canGoBack: true
    property color textColor: Material.foreground

    signal back()

    implicitHeight: 56
    Material.elevation: 1

    RowLayout {
        anchors.fill: parent
        anchors.rightMargin: 12
        spacing: 4
        ToolButton {
            visible: header.canGoBack
            icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
            icon.color: header.textColor
            Accessible.role: Accessible.Button
            Accessible.name: "Back"
            onClicked: header.back()
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: header.canGoBack ? 0 : 12
            spacing: 0
            Label {
                Layout.fillWidth: true
                text: "Thread Reply"
                elide: Text.ElideRight
                font.pixelSize: 17
                font.bold: true
                color: header.textColor
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Label {
                Layout.fillWidth: true
                visible: header.channelTitle.length > 0
                text: "with " + header.channelTitle
                elide: Text.ElideRight
                font.pixelSize: 12
                color: UiPalette.secondaryText(Material.theme)
            }
        }
    }
}
