import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.Ui

// A file attachment: a 56-high tile (400 wide where the message has room, at most 30 % of
// the window's height) with the file-type image, the title and its size or progress, and
// the control that downloads, opens, retries or cancels. On the desktop a click on the
// tile opens the file, downloading it first. `tile` is the attachment's
// AttachmentTileState; without one the tile only names the file.
AbstractButton {
    id: root
    property var tile
    property string fallbackTitle
    property real maxWidth: 400
    readonly property real windowHeight: Window.window ? Window.window.height : 800

    implicitWidth: Math.min(400, maxWidth)
    implicitHeight: Math.min(56, windowHeight * 0.3)
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: tile ? tile.title : fallbackTitle
    Accessible.description: tile ? tile.subtitle : ""
    Accessible.onPressAction: clicked()
    onClicked: if (tile) tile.open()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 12
        color: Material.theme === Material.Dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04)
        border.width: root.activeFocus ? 2 : 1
        border.color: root.activeFocus ? Material.accent : Material.dividerColor
    }
    contentItem: RowLayout {
        spacing: 8
        FileTypeImage {
            Layout.leftMargin: 8
            Layout.preferredWidth: 33.33
            Layout.preferredHeight: 40
            tile: root.tile
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: root.tile ? root.tile.title : root.fallbackTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                font.bold: true
            }
            Label {
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.tile ? root.tile.subtitle : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 12
                color: root.tile && root.tile.control === "retry" ? (Material.theme === Material.Dark ? "#FF8A80" : "#C62828") : UiPalette.secondaryText(Material.theme)
            }
        }
        FileTrailing {
            Layout.rightMargin: 4
            tile: root.tile
        }
    }
}
