import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A page with one text field. It closes with the entered text ("OK", or Enter while OK is
// offered) or with nothing (back, Esc). OK is offered only while the text differs from
// the initial one. The opener pushes it for a result; `route` is its PageRoute.
Page {
    id: page
    property var route
    property string initialText
    property string okText: "OK"
    property string backText: "Back"
    readonly property bool changed: field.text !== page.initialText

    function accept() {
        if (changed && route)
            route.navigator.pop(field.text)
    }
    function back() {
        if (route)
            route.navigator.pop()
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
                Accessible.role: Accessible.Button
                Accessible.name: page.backText
                onClicked: page.back()
            }
            Label {
                Layout.fillWidth: true
                text: page.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 18
                font.bold: true
            }
            ToolButton {
                visible: page.changed
                text: page.okText
                Accessible.role: Accessible.Button
                Accessible.name: page.okText
                onClicked: page.accept()
            }
        }
    }

    // Keys that no control takes come up to the page.
    Keys.onEscapePressed: page.back()

    TextField {
        id: field
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        focus: true
        text: page.initialText
        Accessible.role: Accessible.EditableText
        Accessible.name: page.title
        background: Rectangle {
            radius: 8
            color: page.Material.theme === Material.Dark ? "#2B2E33" : "#EEF0F2"
        }
        leftPadding: 12
        rightPadding: 12
        Keys.onReturnPressed: page.accept()
        Keys.onEnterPressed: page.accept()
    }
    Component.onCompleted: field.forceActiveFocus()
    StackView.onActivated: field.forceActiveFocus()
}
