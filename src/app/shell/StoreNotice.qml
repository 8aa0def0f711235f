import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvi.App

// A visible note that the sign-in is not kept after this run (no keyring on this machine).
Pane {
    id: root
    property string text
    visible: text.length > 0 && !dismissed
    property bool dismissed: false
    padding: 10
    Material.elevation: 4

    Row {
        spacing: 12
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            wrapMode: Text.WordWrap
            width: Math.min(implicitWidth, 520)
        }
        Button {
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            text: "OK"
            onClicked: root.dismissed = true
        }
    }
}
