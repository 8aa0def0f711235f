import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The heart and the like count. Stands in for the kit's like button until that view lands.
Row {
    id: root
    property bool liked: false
    property string countText
    signal toggled()
    spacing: 4

    ToolButton {
        id: heart
        contentItem: Label {
            text: root.liked ? "\u2665" : "\u2661"
            font.pointSize: 18
            color: root.liked ? "#e53935" : Material.foreground
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        Accessible.role: Accessible.CheckBox
        Accessible.name: "Like"
        Accessible.checkable: true
        Accessible.checked: root.liked
        Accessible.onPressAction: root.toggled()
        onClicked: root.toggled()
    }
    Label {
        anchors.verticalCenter: heart.verticalCenter
        text: root.countText
    }
}
