import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.Ui

// An option row with a switch at its end. Until `known`, a spinner stands in for the switch;
// while `busy` the switch cannot be changed. Only the switch changes the value: tapping the
// row itself does nothing, the keyboard (Space or Enter on the row) flips the switch.
OptionTile {
    id: tile
    property bool checked: false
    property bool known: true
    property bool busy: false
    signal toggled(bool checked)

    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked
    Keys.onReturnPressed: flip()
    Keys.onEnterPressed: flip()
    Keys.onSpacePressed: flip()
    function flip() {
        if (known && !busy && enabled)
            toggled(!checked)
    }

    BusyIndicator {
        visible: !tile.known
        running: visible
        implicitWidth: 28
        implicitHeight: 28
    }
    Switch {
        visible: tile.known
        checked: tile.checked
        enabled: !tile.busy
        focusPolicy: Qt.NoFocus
        Accessible.name: tile.text
        // The shown value stays the owner's: a click asks for the change and puts the
        // switch back until the owner's value follows.
        onToggled: {
            const wanted = checked
            checked = Qt.binding(() => tile.checked)
            tile.toggled(wanted)
        }
    }
}
