import QtQuick
import QtQuick.Controls.Material

// The 8-point band between groups of rows.
Rectangle {
    implicitHeight: 8
    implicitWidth: 100
    color: Material.theme === Material.Dark ? "#0E0F10" : "#EEF0F2"
}
