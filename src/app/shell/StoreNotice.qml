import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvi.App

// A visible note that the sign-in is not kept after this run (the keyring is missing or failed).
Pane {
    id: root
    property string text
    visible: text.length > 0 && !dismissed
    property bool dismissed: false
    padding: 10
    Material.elevation: 4
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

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
            text: AppLocalizations.ok
            Accessible.name: text
            onClicked: root.dismissed = true
        }
    }
}
