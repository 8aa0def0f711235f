import QtQuick
import QtQuick.Controls
import Korvi.App

// One grey line per started task, from the bottom left upwards, 8 pixels in from the edges.
Rectangle {
    id: root
    property var tasks
    color: AppTheme.appBackground

    Column {
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 8
        spacing: 2
        Repeater {
            model: root.tasks
            delegate: Label {
                required property string line
                text: line
                color: AppTheme.secondaryTextColor
                font.pixelSize: 12
            }
        }
    }
}
