import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// The add-member dialog of a group: a search over the service's users who are not
// members yet (350 ms after the last keystroke), "name<email>" rows; a tap adds that
// user and closes the dialog. Escape or the close button closes it.
Popup {
    id: dialog

    property AddMemberState addMember

    modal: true
    focus: true
    Overlay.modal: ModalDimmer {}
    closePolicy: Popup.CloseOnEscape
    x: 0
    y: parent ? parent.height * 0.12 : 0
    width: parent ? parent.width : 400
    height: parent ? parent.height - y : 600
    padding: 0

    onAboutToShow: {
        search.text = ""
        if (addMember)
            addMember.open()
    }
    onOpened: search.input.forceActiveFocus()
    onClosed: if (addMember) addMember.close()

    Connections {
        target: dialog.addMember
        function onCloseRequested() { dialog.close() }
        function onFieldTextChanged() {
            if (search.text !== dialog.addMember.fieldText)
                search.text = dialog.addMember.fieldText
        }
    }

    background: Rectangle {
        color: Material.dialogColor
        radius: 16
        Rectangle {  // square off the lower corners
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: "Add member"

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 0
            SearchTextField {
                id: search
                Layout.fillWidth: true
                hintText: AppLocalizations.search
                accessibleName: "Search users"
                showClear: text.length > 0
                onTextEdited: dialog.addMember.setFieldText(text)
                // Down leaves the field for the first user.
                Keys.onDownPressed: {
                    if (users.count > 0) {
                        users.currentIndex = 0
                        users.forceActiveFocus()
                    }
                }
            }
            ToolButton {
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/close.svg"
                icon.color: AppTheme.textColor
                Accessible.role: Accessible.Button
                Accessible.name: "Close"
                onClicked: dialog.close()
            }
        }

        PagedUserListView {
            id: users
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: dialog.addMember ? dialog.addMember.users : null
            enabled: dialog.addMember !== null && !dialog.addMember.adding && !dialog.addMember.preparing
            Accessible.name: "Users"
            delegate: DirectoryUserRow {
                required property int index
                onClicked: dialog.addMember.pick(index)
            }
        }
    }
}
