import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A rounded search field: a search icon, the text, and a clear button.
//
//   SearchTextField {
//       hintText: AppLocalizations.search      // shown while empty; also the accessible name
//       showClear: text.length > 0             // the clear button (off by default)
//       onTextEdited: ...                      // the member typed (text holds the new text)
//   }
//
// `text` is read and written like a TextField's; `input` is the inner TextField (focus,
// cursor). The clear button and Escape empty the text (nothing happens when it is empty
// already) and emit `cleared`.
Item {
    id: root

    property alias text: input.text
    property string hintText
    property bool showClear: false
    property string accessibleName: hintText
    property string clearButtonName: "Clear search"
    readonly property alias input: input

    signal textEdited()
    signal cleared()

    // Empties the text, as a step of its own after the press that asked for it.
    function clear() {
        if (input.text.length === 0)
            return
        Qt.callLater(function() {
            input.clear()
            root.textEdited()
            root.cleared()
        })
    }

    implicitWidth: 300
    implicitHeight: 36 + 16

    Rectangle {
        anchors.fill: parent
        anchors.margins: 8
        radius: 24
        color: Material.backgroundColor
        border.width: 1
        border.color: Material.dividerColor

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 4
            spacing: 0

            Icon {
                Layout.alignment: Qt.AlignVCenter
                name: "Icon_search"
                size: 18
                color: UiPalette.secondaryText(Material.theme)
            }
            TextField {
                id: input
                Layout.fillWidth: true
                Layout.fillHeight: true
                leftPadding: 8
                topPadding: 0
                bottomPadding: 0
                verticalAlignment: TextInput.AlignVCenter
                placeholderText: root.hintText
                placeholderTextColor: UiPalette.secondaryText(Material.theme)
                background: null
                selectByMouse: true
                Accessible.name: root.accessibleName
                Accessible.role: Accessible.EditableText
                onTextEdited: root.textEdited()
                Keys.onEscapePressed: function(event) {
                    // Escape empties the field first; an empty field lets it through.
                    if (input.text.length > 0) {
                        root.clear()
                        event.accepted = true
                    } else {
                        event.accepted = false
                    }
                }
            }
            ToolButton {
                id: clearButton
                visible: root.showClear
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                padding: 4
                focusPolicy: Qt.NoFocus
                Accessible.name: root.clearButtonName
                Accessible.role: Accessible.Button
                Accessible.onPressAction: root.clear()
                contentItem: Icon {
                    name: "Icon_close_sml"
                    size: 18
                    color: "grey"
                }
                onClicked: root.clear()
            }
        }
    }
}
