import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Shapes
import Korvi.Ui

// A circular progress indicator: an arc for `value` (0..1), or a spinner while the total
// is unknown. Drawn as a shape, without an offscreen layer.
Item {
    id: ring
    property real value: 0
    property bool indeterminate: false
    property color color: UiPalette.accentText(Material.theme, Material.accent)
    property real lineWidth: 2.5
    implicitWidth: 32
    implicitHeight: 32

    Accessible.role: Accessible.ProgressBar
    Accessible.description: indeterminate ? "" : Math.round(value * 100) + " %"

    BusyIndicator {
        anchors.fill: parent
        visible: ring.indeterminate
        running: visible
        padding: 0
    }
    Shape {
        anchors.fill: parent
        visible: !ring.indeterminate
        ShapePath {
            fillColor: "transparent"
            strokeColor: Qt.rgba(ring.color.r, ring.color.g, ring.color.b, 0.25)
            strokeWidth: ring.lineWidth
            PathAngleArc {
                centerX: ring.width / 2; centerY: ring.height / 2
                radiusX: ring.width / 2 - ring.lineWidth; radiusY: radiusX
                startAngle: 0; sweepAngle: 360
            }
        }
        ShapePath {
            fillColor: "transparent"
            strokeColor: ring.color
            strokeWidth: ring.lineWidth
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.width / 2; centerY: ring.height / 2
                radiusX: ring.width / 2 - ring.lineWidth; radiusY: radiusX
                startAngle: -90; sweepAngle: 360 * Math.max(0, Math.min(1, ring.value))
            }
        }
    }
}
