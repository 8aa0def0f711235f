import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvi.App
import Korvi.Screens

// The group's description, edited in place: ✕ and ✓ while the text differs from the
// stored one; Enter saves too (Shift+Enter starts a new line).
RowLayout {
    id: panel
    property alias channel: description.channel
    property alias route: description.route

    DescriptionConfigState {
        id: description
        onFocusReleased: field.focus = false
    }

    TextArea {
        id: field
        Layout.fillWidth: true
        placeholderText: "Description"
        text: description.editor
        wrapMode: TextEdit.Wrap
        enabled: !description.saving
        Accessible.role: Accessible.EditableText
        Accessible.name: "Description"
        onTextChanged: if (text !== description.editor) description.editor = text
        Keys.onReturnPressed: (event) => {
            if (event.modifiers & Qt.ShiftModifier)
                event.accepted = false
            else
                description.save()
        }
        Keys.onEnterPressed: description.save()
    }
    ColumnLayout {
        visible: description.differs
        spacing: 0
        ToolButton {
            icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/close.svg"
            enabled: !description.saving
            Accessible.role: Accessible.Button
            Accessible.name: "Discard description"
            onClicked: description.revert()
        }
        ToolButton {
            icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/check.svg"
            enabled: !description.saving
            Accessible.role: Accessible.Button
            Accessible.name: "Save description"
            onClicked: description.save()
        }
    }
}
