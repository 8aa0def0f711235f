import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// The full-window post editor: a text and up to six pictures. Ctrl+Enter sends, Esc
// closes without saving.
Popup {
    id: popup
    property AddActivityDialogState editor

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    visible: editor !== null
    closePolicy: Popup.NoAutoClose
    padding: 0
    background: Rectangle { color: AppTheme.appBackground }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: popup.visible
        onActivated: popup.editor.send()
    }
    Shortcut {
        sequence: "Esc"
        enabled: popup.visible
        onActivated: popup.editor.close()
    }

    contentItem: ColumnLayout {
        // A popup is no item: its content announces the editor.
        Accessible.role: Accessible.Dialog
        Accessible.name: popup.editor && popup.editor.editing ? AppLocalizations.edit : AppLocalizations.feedHint
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/close.svg"
                Accessible.name: "Close"
                onClicked: popup.editor.close()
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/send.svg"
                Accessible.name: "Send"
                onClicked: popup.editor.send()
            }
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 16
            spacing: 16
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                TextArea {
                    id: field
                    focus: true
                    wrapMode: TextEdit.Wrap
                    placeholderText: AppLocalizations.feedHint
                    background: null
                    Accessible.name: AppLocalizations.feedHint
                    text: popup.editor ? popup.editor.text : ""
                    onTextChanged: if (popup.editor) popup.editor.text = text
                    // Tab leaves the field for the buttons instead of typing a tab.
                    Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                    Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                    Component.onCompleted: forceActiveFocus()
                }
            }
            ZoomableGallery {
                Layout.fillWidth: true
                Layout.preferredHeight: body.height / 2
                visible: count > 0
                showCounter: false
                images: popup.editor ? popup.editor.imageSources.map(
                                           url => "image://korvi/clip/" + encodeURIComponent(url)) : []
            }
            BusyIndicator {
                Layout.alignment: Qt.AlignCenter
                visible: popup.editor && popup.editor.uploading && popup.editor.imageSources.length === 0
                running: visible
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            ToolButton {
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/pictures.svg"
                Accessible.name: "Add images"
                enabled: popup.editor && popup.editor.imageSources.length === 0 && !popup.editor.uploading
                onClicked: popup.editor.addImg()
            }
            ToolButton {
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/delete.svg"
                Accessible.name: "Remove image"
                visible: popup.editor && popup.editor.imageSources.length > 0
                onClicked: popup.editor.tempRemoveImg()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
