import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A button with a thin outline in the accent colour and no fill.
Button {
    id: button
    flat: true
    Material.foreground: Material.accent
    background: Rectangle {
        implicitHeight: 36
        radius: 4
        color: button.down ? Qt.rgba(button.Material.accent.r, button.Material.accent.g, button.Material.accent.b, 0.12)
                           : "transparent"
        border.width: 1
        border.color: button.enabled ? button.Material.accent : button.Material.hintTextColor
    }
}
