import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.Ui

// A recipients field: "TO:", the chips of a ChipInputTextFieldState and, unless adding is
// paused, an input line; at the right a person button (add-person once there are chips)
// that resumes input. The owner keeps the state and calls its operations.
//
//   ChipsInputTextField {
//       chips: screenState.chips              // ChipInputTextFieldState
//       labelText: "TO:"
//       hintText: AppLocalizations.typeANameHint
//       onTextEdited: screenState.search.text = text
//       onChipTapped: item => screenState.removeChip(item)
//   }
//
// Items are user records (id, name, image). Backspace in an empty input removes the
// newest chip; Down leaves the input for what follows (`downPressed`).
Pane {
    id: root

    property var chips
    property alias text: input.text
    property string hintText
    property string labelText: "TO:"
    property string addButtonName: "Add people"
    readonly property alias input: input

    signal textEdited()
    signal chipTapped(var item)
    signal inputFocused()
    signal downPressed()

    Material.elevation: 1
    padding: 8
    leftPadding: 12

    Connections {
        target: root.chips
        function onInputFocusRequested(focus) {
            if (focus)
                Qt.callLater(() => input.forceActiveFocus())
            else
                input.focus = false
        }
    }

    // A tap anywhere on the card while paused resumes input.
    TapHandler {
        enabled: root.chips && root.chips.paused
        onTapped: root.chips.resumeItemAddition()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 8

        Label {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 6
            text: root.labelText
            opacity: 0.5
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Flow {
                Layout.fillWidth: true
                visible: chipRepeater.count > 0
                spacing: 8

                Repeater {
                    id: chipRepeater
                    model: root.chips ? root.chips.items : []
                    delegate: ItemDelegate {
                        id: chip
                        required property var modelData
                        readonly property string name: modelData.name ? modelData.name : modelData.id
                        height: 28
                        leftPadding: 2
                        rightPadding: 6
                        topPadding: 2
                        bottomPadding: 2
                        focusPolicy: Qt.TabFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: "Remove " + chip.name
                        Accessible.onPressAction: root.chipTapped(chip.modelData)
                        onClicked: root.chipTapped(chip.modelData)
                        Keys.onReturnPressed: root.chipTapped(chip.modelData)
                        Keys.onEnterPressed: root.chipTapped(chip.modelData)
                        background: Rectangle {
                            radius: 12
                            color: chip.visualFocus ? Qt.rgba(0.5, 0.5, 0.5, 0.35) : Qt.rgba(0.5, 0.5, 0.5, 0.18)
                        }
                        contentItem: RowLayout {
                            spacing: 6
                            UserAvatar {
                                size: 24
                                name: chip.name
                                userId: chip.modelData.id
                                image: chip.modelData.image ? chip.modelData.image : ""
                                showOnlineDot: false
                            }
                            Label {
                                text: chip.name
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                Layout.maximumWidth: 160
                            }
                            Icon {
                                name: "close"
                                size: 14
                                color: Material.foreground
                            }
                        }
                    }
                }
            }

            TextField {
                id: input
                Layout.fillWidth: true
                visible: !(root.chips && root.chips.paused)
                placeholderText: root.hintText
                placeholderTextColor: Qt.rgba(Material.foreground.r, Material.foreground.g, Material.foreground.b, 0.5)
                background: null
                topPadding: 4
                bottomPadding: 4
                selectByMouse: true
                Accessible.role: Accessible.EditableText
                Accessible.name: root.hintText
                onTextEdited: root.textEdited()
                onActiveFocusChanged: if (activeFocus) root.inputFocused()
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Backspace && input.text.length === 0 && root.chips) {
                        root.chips.removeLastItem()
                        event.accepted = true
                    } else if (event.key === Qt.Key_Down) {
                        root.downPressed()
                        event.accepted = true
                    }
                }
            }
        }

        ToolButton {
            Layout.alignment: Qt.AlignBottom
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            padding: 6
            Accessible.role: Accessible.Button
            Accessible.name: root.addButtonName
            Accessible.onPressAction: root.chips.resumeItemAddition()
            contentItem: Icon {
                name: chipRepeater.count > 0 ? "person_add" : "person"
                size: 24
                color: Material.foreground
            }
            onClicked: root.chips.resumeItemAddition()
        }
    }
}
