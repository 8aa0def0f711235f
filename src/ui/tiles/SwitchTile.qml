import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.Ui

// An option row with a switch at its end. Until `known`, a spinner stands in for the switch;
// while `busy` the switch cannot be changed. Only the switch changes the value: tapping the
// row itself does nothing, the keyboard (Space or Enter on the row) flips the switch.
// (A wrapper, not an OptionTile itself: a button's own `checked` and `toggled` are final.)
Item {
    id: tile
    property alias iconName: row.iconName
    property alias text: row.text
    property alias textColor: row.textColor
    property alias iconColor: row.iconColor
    property alias bold: row.bold
    property bool checked: false
    property bool known: true
    property bool busy: false
    signal toggled(bool checked)

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    function flip() {
        if (known && !busy && enabled)
            toggled(!checked)
    }

    OptionTile {
        id: row
        anchors.fill: parent
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: tile.checked
        Accessible.onPressAction: tile.flip()
        Keys.onReturnPressed: tile.flip()
        Keys.onEnterPressed: tile.flip()
        Keys.onSpacePressed: tile.flip()

        BusyIndicator {
            visible: !tile.known || tile.busy
            running: visible
            implicitWidth: 28
            implicitHeight: 28
        }
        Switch {
            visible: tile.known
            // The shown value stays the owner's: a click only asks for the change.
            checkable: false
            checked: tile.checked
            enabled: !tile.busy
            focusPolicy: Qt.NoFocus
            Accessible.name: tile.text
            onClicked: tile.flip()
        }
    }
}
