import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// Stand-in for the shared search field until it lands.
TextField {
    id: field
    property bool showClear: text.length > 0
    placeholderText: "Search"
    Accessible.name: placeholderText
    rightPadding: 40
    ToolButton {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: field.showClear
        icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/close.svg"
        Accessible.name: "Clear search"
        onClicked: field.clear()
    }
}
