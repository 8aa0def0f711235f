import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A settings row with a slider: a thin line above a 63-point row holding an optional
// leading view, the title (two parts of the width) and the slider (four parts).
// `valueMoved` reports every change; `changeEnded` the end of a drag, or a key press.
//
//   KorviSliderListTile {
//       title: "Message Size: 14.0"     // also the slider's accessible name
//       from: 10; to: 20; value: 14
//       onValueMoved: (value) => ...     // preview
//       onChangeEnded: (value) => ...    // store
//   }
ColumnLayout {
    id: tile
    property string title
    property Component leading: null
    property color backgroundColor: "transparent"
    property color dividerColor: Material.dividerColor
    property font titleFont: Qt.font({ pixelSize: 14 })
    property real from: 0
    property real to: 1
    property real value: 0
    property real stepSize: 0.5
    // The slider, for callers that move the focus to it.
    readonly property alias slider: slider
    signal valueMoved(real value)
    signal changeEnded(real value)
    spacing: 0

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: tile.dividerColor
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 63
        color: tile.backgroundColor
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 8
            Loader {
                Layout.alignment: Qt.AlignVCenter
                active: tile.leading !== null
                visible: active
                sourceComponent: tile.leading
            }
            Label {
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                text: tile.title
                font: tile.titleFont
                elide: Text.ElideRight
            }
            Slider {
                id: slider
                Layout.fillWidth: true
                Layout.preferredWidth: 4
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                focusPolicy: Qt.StrongFocus
                from: tile.from
                to: tile.to
                stepSize: tile.stepSize
                value: tile.value
                Accessible.role: Accessible.Slider
                Accessible.name: tile.title
                onMoved: {
                    tile.valueMoved(value)
                    if (!pressed)
                        tile.changeEnded(value)
                }
                onPressedChanged: if (!pressed) tile.changeEnded(value)
            }
        }
    }
}
