import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material

// The state of the member's own last message, 16 points: a clock while sending, "!" when
// it failed, one tick when sent, two ticks in the accent colour once read (a lighter blue
// on dark rows, where the accent itself is too dark to read). Nothing for "".
Item {
    id: root
    // "", "sending", "failed", "sent" or "read".
    property string sendingState: ""
    visible: sendingState.length > 0
    implicitWidth: visible ? 16 : 0
    implicitHeight: 16
    Accessible.role: Accessible.StaticText
    Accessible.name: sendingState

    Label {
        anchors.centerIn: parent
        textFormat: Text.PlainText
        font.pixelSize: root.sendingState === "read" ? 11 : 13
        font.bold: root.sendingState === "failed"
        text: root.sendingState === "sending" ? "🕓" : root.sendingState === "failed" ? "!" : root.sendingState === "read" ? "✓✓" : "✓"
        color: root.sendingState === "failed" ? "#E53935" : root.sendingState === "read" ? (Material.theme === Material.Dark ? "#8AB4F8" : Material.accentColor) : UiPalette.secondaryText(Material.theme)
    }
}
