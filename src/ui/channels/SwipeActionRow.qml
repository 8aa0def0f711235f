import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A list row whose actions open from the end side when it is swiped or dragged (mouse
// too), lying behind the row. Only one row of a `group` is open at a time; the list
// closes it when it scrolls, and a tap on the row closes it.
//
//   SwipeActionRow {
//       group: swipeGroup                 // a SwipeGroup shared by the list's rows
//       paneShare: 0.4                    // the pane's share of the row's width
//       actions: [
//           Action { text: "More"; icon.source: "..."; onTriggered: ... },
//           Action { text: "Delete"; icon.source: "..."; icon.color: "red"; onTriggered: ... }
//       ]
//       KorviChannelListTile { ... }      // the row's content
//   }
//
// Each action button carries its text as accessible name; pressing one closes the row.
SwipeDelegate {
    id: row

    property SwipeGroup group
    property real paneShare: 0.2
    property list<Action> actions
    property color paneColor: Material.theme === Material.Dark ? "#2C2C2E" : "#F2F2F5"
    property color rowColor: Material.backgroundColor
    default property alias content: holder.data

    padding: 0
    width: ListView.view ? ListView.view.width : implicitWidth
    implicitHeight: holder.childrenRect.height + 1
    focusPolicy: Qt.NoFocus
    background: Rectangle { color: row.rowColor }
    Accessible.ignored: true

    // Opens and closes the pane without a drag.
    function openActions() { swipe.open(SwipeDelegate.Right) }
    function closeActions() { swipe.close() }

    // The row's content takes the mouse press, which keeps the delegate's own drag from
    // starting: a horizontal drag anywhere on the row opens or closes the pane instead.
    property real dragDistance: 0
    DragHandler {
        target: null
        yAxis.enabled: false
        enabled: row.actions.length > 0
        onTranslationChanged: row.dragDistance = translation.x
        onActiveChanged: {
            if (active)
                return
            if (row.dragDistance < -row.dragThreshold)
                row.openActions()
            else if (row.dragDistance > row.dragThreshold)
                row.closeActions()
        }
    }
    readonly property real dragThreshold: 40

    swipe.onOpened: {
        if (group) {
            if (group.openRow && group.openRow !== row)
                group.openRow.swipe.close()
            group.openRow = row
        }
    }
    swipe.onClosed: if (group && group.openRow === row) group.openRow = null
    ListView.onReused: swipe.close()

    contentItem: Item {
        Item {
            id: holder
            width: parent.width
            height: childrenRect.height
        }
        Rectangle {  // separator
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Material.dividerColor
        }
    }

    swipe.right: Rectangle {
        width: row.width * row.paneShare
        height: row.height
        anchors.right: parent.right
        color: row.paneColor
        RowLayout {
            anchors.fill: parent
            spacing: 0
            Repeater {
                model: row.actions
                ToolButton {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    action: modelData
                    display: AbstractButton.IconOnly
                    icon.width: 24
                    icon.height: 24
                    icon.color: modelData.icon.color
                    Accessible.name: modelData.text
                    Accessible.role: Accessible.Button
                    onClicked: row.swipe.close()
                }
            }
        }
    }
}
