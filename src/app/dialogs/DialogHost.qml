import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui

// Shows what a Dialogs object asks for, one request at a time, and reports the answers.
Item {
    id: host
    property Dialogs dialogs
    anchors.fill: parent

    property var queue: []
    property var current: null

    function next() {
        if (current !== null || queue.length === 0)
            return
        current = queue.shift()
        const target = current.kind === Dialogs.Alert ? alertDialog
                     : current.kind === Dialogs.ConfirmationDialog ? confirmationDialog : sheet
        target.title = current.title
        target.text = current.text
        target.acceptText = current.acceptText
        target.cancelText = current.cancelText
        if (target === sheet)
            sheet.iconName = current.kind === Dialogs.Error ? "error" : current.iconName
        target.open()
    }
    function finish(accepted) {
        if (current === null)
            return
        const id = current.id
        current = null
        host.dialogs.answer(id, accepted)
        Qt.callLater(host.next)
    }

    Connections {
        target: host.dialogs
        function onRequested(id, kind, title, text, acceptText, cancelText, iconName) {
            host.queue.push({id: id, kind: kind, title: title, text: text, acceptText: acceptText,
                             cancelText: cancelText, iconName: iconName})
            host.next()
        }
        function onSnackBarRequested(text, seconds, spinner) { snack.show(text, seconds, spinner) }
        function onSnackBarHidden() { snack.close() }
        function onFileRequested(id, kind, title, nameFilters) {
            // One file dialog at a time; a second request while it is open is cancelled.
            if (filePicker.requestId !== 0) {
                host.dialogs.answerFile(id, "")
                return
            }
            filePicker.requestId = id
            filePicker.several = false
            filePicker.title = title
            filePicker.nameFilters = nameFilters
            filePicker.open()
        }
        function onFilesRequested(id, kind, title, nameFilters) {
            if (filePicker.requestId !== 0) {
                host.dialogs.answerFiles(id, [])
                return
            }
            filePicker.requestId = id
            filePicker.several = true
            filePicker.title = title
            filePicker.nameFilters = nameFilters
            filePicker.open()
        }
    }

    ConfirmationSheet {
        id: sheet
        parent: host
        onDecided: accepted => host.finish(accepted)
    }

    ConfirmationDialog {
        id: confirmationDialog
        onDecided: accepted => host.finish(accepted)
    }

    Dialog {
        id: alertDialog
        property string text
        property string acceptText
        property string cancelText
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        // Only its button closes it (or Esc): a stray tap outside must not lose the message.
        closePolicy: Popup.CloseOnEscape
        Overlay.modal: ModalDimmer {}
        focus: true
        width: Math.min(380, host.width - 48)
        Label {
            // The header already announces the title; the body says the message.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: alertDialog.text
            width: parent.width
            text: alertDialog.text
            wrapMode: Text.WordWrap
        }
        footer: DialogButtonBox {
            Material.accent: UiPalette.accentText(alertDialog.Material.theme, alertDialog.Material.accent)
            Button {
                text: alertDialog.acceptText
                flat: true
                Accessible.name: text
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onClosed: host.finish(true)
    }

    FileDialog {
        id: filePicker
        property int requestId: 0
        property bool several: false
        fileMode: several ? FileDialog.OpenFiles : FileDialog.OpenFile
        function finish(accepted) {
            const id = requestId
            requestId = 0
            if (several)
                host.dialogs.answerFiles(id, accepted ? selectedFiles : [])
            else
                host.dialogs.answerFile(id, accepted ? selectedFile : "")
        }
        onAccepted: finish(true)
        onRejected: finish(false)
    }

    ProgressBox {
        parent: Overlay.overlay
        visible: host.dialogs ? host.dialogs.progressVisible : false
    }

    SnackBar {
        id: snack
        parent: Overlay.overlay
    }
}
