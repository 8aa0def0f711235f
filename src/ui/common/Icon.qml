import QtQuick
import Korvi.Ui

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
        anchors.fill: parent
        source: IconImages.url(root.name, root.color)
        // Logical size: Qt asks the provider for it times the screen scale.
        sourceSize: Qt.size(root.size, root.size)
    }
}
