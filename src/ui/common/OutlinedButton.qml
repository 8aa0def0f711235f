import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A button with a thin outline in the accent colour and no fill. On a dark page the
// accent is lightened, so that the text keeps its contrast.
Button {
    id: button
    property color accentColor: Material.theme === Material.Dark ? Qt.lighter(Material.accent, 1.6) : Material.accent
    flat: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Material.foreground: accentColor
    background: Rectangle {
        implicitHeight: 36
        radius: 4
        color: button.down ? Qt.rgba(button.Material.accent.r, button.Material.accent.g, button.Material.accent.b, 0.12)
                           : "transparent"
        border.width: 1
        border.color: button.enabled ? button.accentColor : button.Material.hintTextColor
    }
}
