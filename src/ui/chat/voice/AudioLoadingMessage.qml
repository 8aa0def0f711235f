import QtQuick
import QtQuick.Shapes
import Korvi.Ui

// The marker of a voice note that has no audio yet (still uploading) or is loading: a
// 20 by 20 spinner (stroke 3), then a microphone 16 to its right; 8 around the whole.
Item {
    id: root
    property color color: "#757575"
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 16
    Accessible.role: Accessible.Indicator
    Accessible.name: qsTr("Voice message loading")

    Row {
        id: row
        x: 8
        y: 8
        spacing: 16

        Shape {
            id: spinner
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                strokeColor: root.color
                strokeWidth: 3
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc {
                    centerX: 10
                    centerY: 10
                    radiusX: 8.5
                    radiusY: 8.5
                    startAngle: 0
                    sweepAngle: 270
                }
            }
            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: root.visible
            }
        }
        Icon {
            name: "mic"
            size: 20
            color: root.color
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
