import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A sheet from the bottom edge with a title, a question and two buttons (one when
// cancelText is empty); with `iconName` set, that icon above the title (the error sheet).
Drawer {
    id: sheet

    property string title
    property string text
    property string acceptText
    property string cancelText
    property string iconName
    property color iconColor: "#EB5757"
    // Set when a button closed the sheet; a close by other means counts as cancel.
    property bool accepted: false

    signal decided(bool accepted)

    edge: Qt.BottomEdge
    modal: true
    Overlay.modal: ModalDimmer {}
    focus: true
    interactive: true
    width: parent ? parent.width : 400
    height: content.implicitHeight + 40
    topPadding: 0

    onAboutToShow: accepted = false
    onClosed: decided(accepted)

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

    ColumnLayout {
        id: content
        Accessible.role: Accessible.Dialog
        Accessible.name: sheet.title
        Accessible.description: sheet.text
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 36; height: 4; radius: 2
            color: UiPalette.secondaryText(Material.theme)
        }
        Icon {
            visible: sheet.iconName.length > 0
            Layout.alignment: Qt.AlignHCenter
            name: sheet.iconName
            size: 48
            color: sheet.iconColor
        }
        Label {
            Layout.fillWidth: true
            text: sheet.title
            font.pixelSize: 18
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Label {
            Layout.fillWidth: true
            text: sheet.text
            visible: text.length > 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Material.foreground
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 12
            Button {
                Layout.fillWidth: true
                visible: sheet.cancelText.length > 0
                text: sheet.cancelText
                flat: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: text
                onClicked: { sheet.accepted = false; sheet.close() }
            }
            Button {
                Layout.fillWidth: true
                text: sheet.acceptText
                highlighted: true
                // A question's confirm button warns: it deletes, bans or leaves.
                Material.accent: sheet.cancelText.length > 0 ? "#EB5757" : sheet.Material.accent
                focus: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: text
                onClicked: { sheet.accepted = true; sheet.close() }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
            }
        }
    }
}
