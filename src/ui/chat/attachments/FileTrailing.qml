import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.Ui

// The control at the end of a file tile, as its AttachmentTileState decides: open the
// downloaded file again (and show it in its folder), the download's progress, download,
// or the upload's retry, check mark or cancel.
RowLayout {
    id: root
    property var tile
    readonly property string control: tile ? tile.control : ""
    spacing: 0

    component TileButton: ToolButton {
        property string iconName
        implicitWidth: 36
        implicitHeight: 36
        padding: 6
        icon.source: iconName.length > 0 ? "qrc:/qt/qml/Korvi/Ui/assets/icons/" + iconName + ".svg" : ""
        icon.width: 20
        icon.height: 20
        icon.color: UiPalette.accentText(Material.theme, Material.accent)
        Accessible.role: Accessible.Button
        Accessible.onPressAction: clicked()
    }

    TileButton {
        visible: root.control === "open"
        iconName: "folder"
        Accessible.name: root.tile ? "Show " + root.tile.title + " in folder" : ""
        onClicked: root.tile.showInFolder()
    }
    TileButton {
        visible: root.control === "open" || root.control === "download" || root.control === "retry"
        iconName: root.control === "open" ? "Icon_search" : root.control === "download" ? "cloud_download" : "retry"
        Accessible.name: root.tile ? root.tile.actionName : ""
        onClicked: root.tile.activate()
    }
    ProgressRing {
        visible: root.control === "downloading"
        Layout.margins: 4
        implicitWidth: 28
        implicitHeight: 28
        value: root.tile ? Math.max(0, root.tile.downloadProgress) : 0
        indeterminate: root.tile ? root.tile.progressUnknown : false
        Accessible.name: root.tile ? root.tile.actionName : ""
    }
    Rectangle {
        visible: root.control === "uploaded"
        Layout.margins: 6
        implicitWidth: 24
        implicitHeight: 24
        radius: 12
        color: Material.accent
        Accessible.role: Accessible.Graphic
        Accessible.name: root.tile ? root.tile.actionName : ""
        Icon {
            anchors.centerIn: parent
            name: "check"
            size: 16
            color: "white"
        }
    }
    Item {
        visible: root.control === "cancel"
        implicitWidth: 36
        implicitHeight: 36
        ProgressRing {
            anchors.fill: parent
            anchors.margins: 2
            value: root.tile ? Math.max(0, root.tile.uploadProgress) : 0
            indeterminate: root.tile ? root.tile.progressUnknown : false
        }
        TileButton {
            anchors.fill: parent
            iconName: "close"
            icon.width: 14
            icon.height: 14
            Accessible.name: root.tile ? root.tile.actionName : ""
            onClicked: root.tile.activate()
        }
    }
}
