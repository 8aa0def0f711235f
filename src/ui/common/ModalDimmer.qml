import QtQuick
import QtQuick.Controls.Material

// What a modal popup lays over the page: a black scrim in both themes, darker in the dark
// one. The style's own dimming washes a dark page out in light grey, and keeps the colour
// of the theme it was first made in after the theme changes.
//
//   Popup { modal: true; Overlay.modal: ModalDimmer {} }
Rectangle {
    color: Material.theme === Material.Dark ? Qt.rgba(0, 0, 0, 0.6) : Qt.rgba(0, 0, 0, 0.32)
}
