import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.Ui

// A heart and the like count beside it (no number at 0): a filled red heart while liked,
// an outlined one otherwise. While `busy` a small spinner takes the heart's place and
// taps are ignored. Space or Enter toggles, as a click does; the owner flips `liked`.
RowLayout {
    id: root
    property bool liked: false
    property int count: 0
    property bool busy: false
    signal toggled()

    spacing: 2

    ToolButton {
        id: heart
        enabled: !root.busy
        focusPolicy: Qt.StrongFocus
        Layout.preferredWidth: 44
        Layout.preferredHeight: 44
        contentItem: Item {
            Icon {
                anchors.centerIn: parent
                visible: !root.busy
                name: root.liked ? "heart" : "heart_outline"
                color: root.liked ? "#E53935" : UiPalette.secondaryText(heart.Material.theme)
                size: 24
            }
            BusyIndicator {
                anchors.centerIn: parent
                width: 24
                height: 24
                running: root.busy
                visible: running
            }
        }
        Accessible.role: Accessible.Button
        Accessible.name: root.liked ? "Unlike" : "Like"
        Accessible.description: root.count === 1 ? "1 like" : root.count + " likes"
        Accessible.onPressAction: root.toggle()
        Keys.onReturnPressed: root.toggle()
        Keys.onEnterPressed: root.toggle()
        onClicked: root.toggle()
    }
    Label {
        text: root.count > 0 ? root.count : ""
        color: UiPalette.secondaryText(Material.theme)
        font.pixelSize: 14
        Layout.minimumWidth: 16
    }

    function toggle() {
        if (!root.busy)
            root.toggled()
    }
}
