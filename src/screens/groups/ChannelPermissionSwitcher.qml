import QtQuick
import QtQuick.Controls
import Korvi.Screens

// Who may write in the group, as a drop-down that shows the stored value ("Allowed",
// "Shadowed", "Disabled") and is locked while a choice is being stored.
ComboBox {
    id: box
    property alias channel: permission.channel
    property alias route: permission.route

    ChannelPermissionState { id: permission }

    model: permission.entries
    currentIndex: permission.currentIndex
    displayText: permission.shownText
    enabled: !permission.busy
    Accessible.role: Accessible.ComboBox
    Accessible.name: "Session Permission"
    Accessible.description: permission.shownText
    onActivated: (index) => {
        // The drop-down keeps showing the stored value; the state reports when it changed.
        box.currentIndex = Qt.binding(() => permission.currentIndex)
        permission.choose(index)
    }
}
