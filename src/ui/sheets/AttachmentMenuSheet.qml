import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The attachment menu: a sheet from the bottom edge with a screenshot, a photo, a video
// and a file. Choosing closes the sheet; `chosen` follows once it is gone, so what the
// entry starts (a file dialog, the capture overlay) never meets the sheet. Arrows move,
// Enter or Space choose, Escape closes.
Drawer {
    id: sheet

    // "screenshot", "image", "video" or "file".
    signal chosen(string key)
    property string pending

    readonly property var entries: [
        {key: "screenshot", icon: "screenshot", label: "Upload a screenshot"},
        {key: "image", icon: "pictures", label: "Upload a photo"},
        {key: "video", icon: "record", label: "Upload a video"},
        {key: "file", icon: "files", label: "Upload a file"}
    ]

    edge: Qt.BottomEdge
    modal: true
    Overlay.modal: ModalDimmer {}
    focus: true
    width: parent ? parent.width : 400
    height: column.implicitHeight + 24
    topPadding: 0

    function choose(key) {
        pending = key
        close()
    }
    function focusEntry(index) {
        const item = entryRepeater.itemAt(Math.max(0, Math.min(entries.length - 1, index)))
        if (item)
            item.forceActiveFocus()
    }
    onAboutToShow: pending = ""
    onOpened: focusEntry(0)
    onClosed: {
        const key = pending
        pending = ""
        if (key.length > 0)
            chosen(key)
    }

    background: Rectangle {
        color: Material.dialogColor
        radius: 16
        Rectangle {  // square off the lower corners
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.topMargin: 12
        spacing: 8

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 36; height: 4; radius: 2
            color: UiPalette.secondaryText(Material.theme)
        }
        Column {
            id: entryList
            Layout.fillWidth: true
            Accessible.role: Accessible.List
            Accessible.name: "Attachment menu"
            Repeater {
                id: entryRepeater
                model: sheet.entries
                delegate: ItemDelegate {
                    id: entry
                    required property var modelData
                    required property int index
                    width: entryList.width
                    height: 60
                    text: modelData.label
                    focusPolicy: Qt.StrongFocus
                    highlighted: activeFocus
                    Accessible.role: Accessible.MenuItem
                    Accessible.name: modelData.label
                    Accessible.onPressAction: sheet.choose(modelData.key)
                    onClicked: sheet.choose(modelData.key)
                    Keys.onUpPressed: sheet.focusEntry(index - 1)
                    Keys.onDownPressed: sheet.focusEntry(index + 1)
                    Keys.onReturnPressed: sheet.choose(modelData.key)
                    Keys.onEnterPressed: sheet.choose(modelData.key)
                    contentItem: RowLayout {
                        spacing: 16
                        Icon {
                            Layout.leftMargin: 8
                            name: entry.modelData.icon
                            size: 36
                            color: Material.accent
                        }
                        Label {
                            Layout.fillWidth: true
                            text: entry.modelData.label
                            font.pixelSize: 16
                        }
                    }
                }
            }
        }
    }
}
