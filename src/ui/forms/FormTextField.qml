import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.Ui

// A form field: the label (floating placeholder, and the accessible name), an optional
// hint while empty, a helper line, and the error line, which replaces the helper while
// there is an error. A password field (`secret`) hides its text unless `revealed`, and
// with `eyeToggle` shows an eye button that asks to toggle it.
//
//   FormTextField {
//       label: AppLocalizations.email
//       text: state.email
//       errorText: state.emailError
//       onTextEdited: state.email = text
//   }
ColumnLayout {
    id: root

    property string label
    property string hintText
    property string helperText
    property string errorText
    property bool secret: false
    property bool revealed: false
    property bool eyeToggle: false
    property string eyeName: "Show password"
    property int inputMethodHints: Qt.ImhNone
    property alias text: input.text
    readonly property alias input: input

    signal textEdited()
    signal accepted()
    signal eyeToggled()

    spacing: 2
    // Focus given to the field goes to its text input.
    onActiveFocusChanged: if (activeFocus) input.forceActiveFocus()

    // The label in small type over the field once it holds text and the placeholder has
    // gone; its room is kept so that the form does not jump at the first key.
    Item {
        Layout.fillWidth: true
        implicitHeight: floatingLabel.implicitHeight
        Label {
            id: floatingLabel
            x: input.leftPadding
            width: parent.width - x
            visible: input.text.length > 0 && root.label.length > 0
            text: root.label
            elide: Text.ElideRight
            font.pixelSize: 12
            color: input.activeFocus ? UiPalette.accentText(input.Material.theme, input.Material.accent)
                                     : UiPalette.secondaryText(input.Material.theme)
            Accessible.ignored: true  // the field itself is named by it
        }
    }

    TextField {
        id: input
        Layout.fillWidth: true
        placeholderText: root.label
        placeholderTextColor: UiPalette.secondaryText(input.Material.theme)
        echoMode: root.secret && !root.revealed ? TextInput.Password : TextInput.Normal
        inputMethodHints: root.inputMethodHints | (root.secret ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : 0)
        rightPadding: eye.visible ? eye.width + 8 : leftPadding
        Material.accent: root.errorText.length > 0 ? Material.color(Material.Red) : parent.Material.accent
        Accessible.name: root.label
        Accessible.description: root.errorText.length > 0 ? root.errorText : root.helperText
        onTextEdited: root.textEdited()
        onAccepted: root.accepted()

        Label {
            anchors.left: parent.left
            anchors.leftMargin: parent.leftPadding
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 6
            visible: input.text.length === 0 && input.activeFocus && root.hintText.length > 0
            text: root.hintText
            color: UiPalette.secondaryText(input.Material.theme)
            font.pixelSize: 13
        }

        ToolButton {
            id: eye
            visible: root.eyeToggle
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/" + (root.revealed ? "eye" : "eye_off") + ".svg"
            focusPolicy: Qt.StrongFocus
            checkable: true
            checked: root.revealed
            Accessible.role: Accessible.CheckBox
            Accessible.name: root.eyeName
            Accessible.checkable: true
            Accessible.checked: root.revealed
            onClicked: root.eyeToggled()
        }
    }
    Label {
        Layout.fillWidth: true
        Layout.leftMargin: 4
        visible: text.length > 0
        text: root.errorText.length > 0 ? root.errorText : root.helperText
        color: root.errorText.length > 0 ? (Material.theme === Material.Dark ? "#FF8A80" : "#B00020")
                                         : UiPalette.secondaryText(Material.theme)
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
