import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvi.Ui

// A modal 100 by 100 rounded square with a spinner; a tap outside does not close it.
// It comes and goes at once: a quick answer hides it while a fade-in still runs, and a
// fade cut short that way can leave the box and its dimming over the page.
Popup {
    id: box
    modal: true
    Overlay.modal: ModalDimmer {}
    enter: null
    exit: null
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    width: 100
    height: 100
    padding: 0
    background: Rectangle {
        radius: 14
        color: Material.dialogColor
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: box.visible
        Accessible.role: Accessible.ProgressBar
        Accessible.name: "Busy"
    }
}
