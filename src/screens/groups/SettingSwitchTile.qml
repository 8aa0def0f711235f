import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvi.Ui

// An option row with a switch that shows its owner's value: `on` is the stored value,
// `switched` asks for a change (the owner's value follows when the service took it).
// Until `known` a spinner stands for the switch; while `busy` it cannot be changed. Space
// or Enter on the row flips it.
OptionTile {
    id: tile
    property bool on: false
    property bool known: true
    property bool busy: false
    signal switched(bool on)

    bold: false
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: on
    Keys.onReturnPressed: flip()
    Keys.onEnterPressed: flip()
    Keys.onSpacePressed: flip()
    function flip() {
        if (known && !busy && enabled)
            switched(!on)
    }

    BusyIndicator {
        visible: !tile.known || tile.busy
        running: visible
        implicitWidth: 28
        implicitHeight: 28
    }
    Switch {
        visible: tile.known
        checkable: false
        checked: tile.on
        enabled: !tile.busy
        focusPolicy: Qt.NoFocus
        Accessible.ignored: true
        onClicked: tile.flip()
    }
}
