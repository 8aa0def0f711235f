import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A short message at the bottom of the window, optionally with a small spinner.
Popup {
    id: bar

    function show(message, seconds, spinner) {
        text = message
        withSpinner = spinner
        timer.interval = Math.max(1, seconds) * 1000
        timer.restart()
        open()
    }

    property string text
    property bool withSpinner: false

    modal: false
    closePolicy: Popup.NoAutoClose
    x: (parent ? parent.width - width : 0) / 2
    y: parent ? parent.height - height - 24 : 0
    width: Math.min(parent ? parent.width - 32 : 400, row.implicitWidth + 32)
    padding: 12
    background: Rectangle {
        radius: 6
        color: Material.theme === Material.Dark ? "#E0E0E0" : "#323232"
    }

    Timer {
        id: timer
        onTriggered: bar.close()
    }

    RowLayout {
        id: row
        Accessible.role: Accessible.AlertMessage
        Accessible.name: bar.text
        anchors.fill: parent
        spacing: 12
        BusyIndicator {
            visible: bar.withSpinner
            running: visible
            implicitWidth: 20
            implicitHeight: 20
        }
        Label {
            Layout.fillWidth: true
            text: bar.text
            wrapMode: Text.WordWrap
            color: Material.theme === Material.Dark ? "#202020" : "#F5F5F5"
        }
    }
}
