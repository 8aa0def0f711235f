import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvi.Ui

// Over an image or video that is being sent: its upload's progress with a cancel button,
// or a retry button once it failed. Shows nothing otherwise. `tile` is the attachment's
// AttachmentTileState.
Item {
    id: root
    property var tile
    readonly property bool uploading: !!tile && tile.control === "cancel"
    readonly property bool failed: !!tile && tile.control === "retry"
    visible: uploading || failed
    implicitWidth: 44
    implicitHeight: 44

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(0, 0, 0, 0.55)
    }
    ProgressRing {
        anchors.fill: parent
        anchors.margins: 3
        visible: root.uploading
        value: root.tile ? Math.max(0, root.tile.uploadProgress) : 0
        indeterminate: root.tile ? root.tile.progressUnknown : false
        color: "white"
    }
    AbstractButton {
        anchors.fill: parent
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: root.tile ? root.tile.actionName : ""
        onClicked: root.tile.activate()
        contentItem: Item {
            Icon {
                anchors.centerIn: parent
                name: root.failed ? "retry" : "close"
                size: 20
                color: "white"
            }
        }
        background: Rectangle {
            radius: width / 2
            color: "transparent"
            border.width: parent.activeFocus ? 2 : 0
            border.color: Material.accent
        }
    }
}
