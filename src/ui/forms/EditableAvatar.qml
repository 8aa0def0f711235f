import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvi.Ui

// The member's avatar that can be replaced: a 90 x 90 circle with a pencil badge at its
// lower right; a spinner takes its place while `busy`. Click, Enter or Space asks to edit.
Item {
    id: root

    property string name
    property string userId
    property string imageUrl
    property bool busy: false
    property string accessibleName: "Change avatar"

    signal editRequested()

    implicitWidth: 90
    implicitHeight: 90
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.description: busy ? "Uploading" : ""
    Accessible.onPressAction: if (!busy) editRequested()
    Keys.onReturnPressed: if (!busy) editRequested()
    Keys.onEnterPressed: if (!busy) editRequested()
    Keys.onSpacePressed: if (!busy) editRequested()

    UserAvatar {
        anchors.fill: parent
        visible: !root.busy
        name: root.name
        userId: root.userId
        image: root.imageUrl
        showOnlineDot: false
        size: 90
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: root.busy
        visible: root.busy
    }
    Rectangle {
        width: 28
        height: 28
        radius: 14
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !root.busy
        color: Material.accent
        border.width: 2
        border.color: Material.backgroundColor
        Icon {
            anchors.centerIn: parent
            name: "pen"
            size: 16
            color: "white"
        }
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: Material.accent
        visible: root.activeFocus
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: if (!root.busy) { root.forceActiveFocus(); root.editRequested() }
    }
}
