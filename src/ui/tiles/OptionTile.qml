import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.Ui

// A row of an info or settings screen: an icon, a bold label, and at the end a chevron or
// whatever `trailing` holds. Enter and Space activate it.
ItemDelegate {
    id: tile
    property string iconName
    property color textColor: Material.foreground
    property color iconColor: textColor
    property bool chevron: false
    property bool bold: true
    default property alias trailing: trailingRow.data

    implicitHeight: 56
    leftPadding: 16
    rightPadding: 16
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: RowLayout {
        spacing: 16
        Icon {
            visible: tile.iconName.length > 0
            name: tile.iconName
            size: 24
            color: tile.iconColor
        }
        Label {
            Layout.fillWidth: true
            text: tile.text
            color: tile.textColor
            font.pixelSize: 15
            font.bold: tile.bold
            elide: Text.ElideRight
        }
        RowLayout {
            id: trailingRow
            spacing: 8
        }
        Label {
            visible: tile.chevron
            text: "\u203A"
            font.pixelSize: 22
            color: UiPalette.secondaryText(tile.Material.theme)
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: tile.Material.dividerColor
    }
}
