import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The menu of one message: a row of reactions, then the entries the page offers for it
// (maps {"key", "label", "icon", "color", "tint"}), in their order. The menu only reports
// the chosen key; the page closes it before acting. Arrow keys move between entries,
// Enter chooses, Escape closes.
Popup {
    id: menu

    property string messageId
    property var actions: []
    readonly property var reactions: [["like", "👍"], ["love", "❤️"], ["haha", "😂"], ["wow", "😮"], ["sad", "😔"]]

    signal chosen(string messageId, string key)

    // Opens the menu next to `item`, kept inside the window.
    function popup(item) {
        const at = item.mapToItem(parent, item.width / 2, item.height / 2)
        x = Math.max(8, Math.min(at.x, parent.width - width - 8))
        y = Math.max(8, Math.min(at.y, parent.height - implicitHeight - 8))
        open()
    }

    parent: Overlay.overlay
    width: 260
    padding: 0
    topPadding: 8
    bottomPadding: 8
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: entries.itemAt(0) ? entries.itemAt(0).forceActiveFocus() : null

    background: Rectangle {
        color: Material.dialogColor
        radius: 4
        layer.enabled: true
        border.width: 1
        border.color: Material.dividerColor
    }

    contentItem: ColumnLayout {
        spacing: 0
        RowLayout {
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            spacing: 2
            Repeater {
                model: menu.reactions
                delegate: ToolButton {
                    required property var modelData
                    text: modelData[1]
                    font.pixelSize: 18
                    Accessible.name: "React " + modelData[0]
                    onClicked: menu.chosen(menu.messageId, "react:" + modelData[0])
                }
            }
        }
        Repeater {
            id: entries
            model: menu.actions
            delegate: ItemDelegate {
                id: entry
                required property var modelData
                required property int index
                Layout.fillWidth: true
                text: modelData.label
                icon.source: modelData.icon ? "qrc:/qt/qml/Korvi/Ui/assets/icons/" + modelData.icon + ".svg" : ""
                icon.color: modelData.tint
                Material.foreground: modelData.color === "green" || modelData.color === "red" ? modelData.tint
                                                                                            : Material.foreground
                Accessible.role: Accessible.MenuItem
                Accessible.name: modelData.label
                onClicked: menu.chosen(menu.messageId, modelData.key)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Keys.onUpPressed: if (entries.itemAt(index - 1)) entries.itemAt(index - 1).forceActiveFocus()
                Keys.onDownPressed: if (entries.itemAt(index + 1)) entries.itemAt(index + 1).forceActiveFocus()
            }
        }
    }
}
