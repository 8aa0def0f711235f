import QtQuick
import Korvi.Ui
import QtQuick.Controls
import Qt5Compat.GraphicalEffects

// The picture of a group without an image of its own: up to four members' initials or
// pictures in one round tile (two halves, or a 2 x 2 grid).
//
//   GroupAvatar { members: [{name: "Ann", id: "1", image: ""}, ...]; size: 40 }
Item {
    id: root

    // Each: {name, id, image}. Only the first four are drawn.
    property var members: []
    property int size: 40

    implicitWidth: size
    implicitHeight: size

    readonly property int shown: Math.min(4, members ? members.length : 0)

    Item {
        id: tiles
        anchors.fill: parent
        visible: false
        Grid {
            columns: root.shown > 1 ? 2 : 1
            Repeater {
                model: root.shown
                // Square pieces: the round mask below cuts the whole.
                UserAvatar {
                    required property int index
                    width: root.shown > 1 ? root.size / 2 : root.size
                    height: root.shown > 2 ? root.size / 2 : root.size
                    size: root.size
                    square: true
                    showOnlineDot: false
                    name: root.members[index].name || ""
                    userId: root.members[index].id || ""
                    image: root.members[index].image || ""
                }
            }
        }
    }
    Rectangle {
        id: mask
        anchors.fill: parent
        radius: width / 2
        visible: false
    }
    OpacityMask {
        anchors.fill: parent
        source: tiles
        maskSource: mask
    }
}
