import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The chat kit's confirmation dialog: a title, a question, a cancel and a confirm button.
// A tap outside does not close it; Escape closes it without an answer (counted as no).
Dialog {
    id: dialog

    property string text
    property string acceptText
    property string cancelText: "CANCEL"
    property bool accepted: false

    signal decided(bool accepted)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    Overlay.modal: ModalDimmer {}
    closePolicy: Popup.CloseOnEscape
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    onAboutToShow: accepted = false
    onOpened: cancelButton.forceActiveFocus()
    onClosed: decided(accepted)

    contentItem: Label {
        text: dialog.text
        wrapMode: Text.WordWrap
        color: UiPalette.secondaryText(Material.theme)
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    footer: DialogButtonBox {
        Material.accent: UiPalette.accentText(dialog.Material.theme, dialog.Material.accent)
        Button {
            id: cancelButton
            text: dialog.cancelText
            flat: true
            Accessible.name: text
            onClicked: { dialog.accepted = false; dialog.close() }
        }
        Button {
            objectName: "confirmationAccept"
            text: dialog.acceptText
            flat: true
            Material.foreground: Material.accent
            Accessible.name: text
            onClicked: { dialog.accepted = true; dialog.close() }
        }
    }
}
