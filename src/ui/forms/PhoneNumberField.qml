import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.Ui

// A phone-number field with a searchable country selector (United States at first): the
// number is formatted as the chosen country writes it while the member types. The form
// decides validity (errorText); `region` and `text` are what it reads.
//
//   PhoneNumberField {
//       label: "Phone Number"
//       errorText: state.phoneError
//       onEdited: { state.phoneRegion = region; state.phone = text }
//   }
ColumnLayout {
    id: root

    property string region: "US"
    property string label
    property string hintText
    property string helperText
    property string errorText
    property alias text: number.text
    readonly property alias input: number.input

    // The number or the country changed.
    signal edited()
    signal accepted()

    spacing: 0
    onActiveFocusChanged: if (activeFocus) number.input.forceActiveFocus()

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        // A drop-down, so that it is announced as one; its list is the searchable picker.
        ComboBox {
            id: countryButton
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 14  // level with the number under the field's label room
            flat: true
            model: []
            displayText: root.region + " " + PhoneNumberFormat.callingCodeText(root.region)
            popup: picker
            Accessible.name: "Country code"
            Accessible.description: displayText
        }
        FormTextField {
            id: number
            Layout.fillWidth: true
            label: root.label
            hintText: root.hintText
            helperText: root.helperText
            errorText: root.errorText
            inputMethodHints: Qt.ImhDialableCharactersOnly
            property int lastLength: 0
            onTextEdited: {
                // Typing adds digits and is formatted; deleting keeps what is left as it is,
                // so a separator can be deleted.
                if (text.length > lastLength) {
                    const shown = PhoneNumberFormat.formatted(root.region, text)
                    if (shown !== text) {
                        text = shown
                        input.cursorPosition = text.length
                    }
                }
                lastLength = text.length
                root.edited()
            }
            onAccepted: root.accepted()
        }
    }

    Popup {
        id: picker
        parent: Overlay.overlay
        x: Math.round((parent.width - width) / 2)
        y: Math.round((parent.height - height) / 2)
        width: Math.min(360, parent ? parent.width - 32 : 360)
        height: Math.min(480, parent ? parent.height - 32 : 480)
        modal: true
        focus: true
        onOpened: { filter.text = ""; filter.forceActiveFocus() }

        ColumnLayout {
            anchors.fill: parent
            TextField {
                id: filter
                Layout.fillWidth: true
                placeholderText: "Search country"
                Accessible.name: "Search country"
                Keys.onDownPressed: list.forceActiveFocus()
                onAccepted: if (list.count > 0) choose(list.model[0].region)
            }
            ListView {
                id: list
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                keyNavigationEnabled: true
                model: PhoneNumberFormat.countries(filter.text)
                delegate: ItemDelegate {
                    required property var modelData
                    required property int index
                    width: ListView.view.width
                    text: modelData.name + "  " + modelData.callingCode
                    highlighted: ListView.isCurrentItem
                    Accessible.role: Accessible.ListItem
                    Accessible.name: text
                    onClicked: choose(modelData.region)
                    Keys.onReturnPressed: choose(modelData.region)
                    Keys.onEnterPressed: choose(modelData.region)
                }
                Keys.onReturnPressed: if (currentIndex >= 0) choose(model[currentIndex].region)
                Keys.onEnterPressed: if (currentIndex >= 0) choose(model[currentIndex].region)
            }
        }
    }

    function choose(region) {
        picker.close()
        if (region === root.region)
            return
        root.region = region
        number.text = PhoneNumberFormat.formatted(region, number.text)
        number.lastLength = number.text.length
        root.edited()
        countryButton.forceActiveFocus()
    }
}
