import QtQuick
import Qt5Compat.GraphicalEffects

// A one-colour icon from the program's SVG set ("qrc:/qt/qml/Korvi/Ui/assets/icons/NAME.svg"),
// drawn in `color`.
Item {
    id: root
    property string name
    property color color: "black"
    property int size: 24
    implicitWidth: size
    implicitHeight: size

    Image {
        id: image
        anchors.fill: parent
        source: root.name.length > 0 ? "qrc:/qt/qml/Korvi/Ui/assets/icons/" + root.name + ".svg" : ""
        sourceSize: Qt.size(root.size * 2, root.size * 2)
        visible: false
    }
    ColorOverlay {
        anchors.fill: parent
        source: image
        color: root.color
    }
}
