import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The menu of one message: a row of reactions, then the entries the page offers for it
// (maps {"key", "label", "icon", "color"}), in their order. The menu only reports the
// chosen key; the page closes it before acting.
Menu {
    id: menu

    property string messageId
    property var actions: []
    readonly property var reactions: [["like", "👍"], ["love", "❤️"], ["haha", "😂"], ["wow", "😮"], ["sad", "😔"]]

    signal chosen(string messageId, string key)

    function colourOf(name) {
        return name === "red" ? "#E53935" : name === "green" ? "#2E7D32" : name === "grey" ? "#8A8A8A" : Material.foreground
    }

    Accessible.name: "Message actions"
    width: 260

    MenuItem {
        id: reactionRow
        height: 48
        contentItem: RowLayout {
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
        background: Item {}
    }

    Instantiator {
        model: menu.actions
        delegate: MenuItem {
            required property var modelData
            text: modelData.label
            icon.source: modelData.icon ? "qrc:/qt/qml/Korvi/Ui/assets/icons/" + modelData.icon + ".svg" : ""
            icon.color: menu.colourOf(modelData.color)
            Material.foreground: modelData.color === "green" || modelData.color === "red" ? menu.colourOf(modelData.color)
                                                                                        : Material.foreground
            Accessible.name: modelData.label
            onTriggered: menu.chosen(menu.messageId, modelData.key)
        }
        onObjectAdded: (index, object) => menu.insertItem(index + 1, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
