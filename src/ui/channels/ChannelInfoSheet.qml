import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A sheet from the bottom edge about one channel: its title, the member and online
// counts, a strip of members, and the actions View info, Leave (when allowed), Delete
// (when allowed) and Cancel. Each action closes the sheet first.
//
//   ChannelInfoSheet {
//       title: ...; memberCount: ...; onlineCount: ...
//       members: [{name, id, image, online}]
//       canLeave: ...; canDelete: ...
//       onViewInfo: ...; onLeave: ...; onDeleteRequested: ...
//   }
Drawer {
    id: sheet

    property string title
    property int memberCount: 0
    property int onlineCount: 0
    property var members: []
    property bool canLeave: false
    property bool canDelete: false
    property string viewInfoText: "View info"
    property string leaveText: "Leave Group"
    property string deleteText: "Delete"
    property string cancelText: "Cancel"

    signal viewInfo()
    signal leave()
    signal deleteRequested()

    edge: Qt.BottomEdge
    modal: true
    Overlay.modal: ModalDimmer {}
    width: parent ? parent.width : 400
    height: content.implicitHeight + 32

    background: Rectangle {
        color: Material.dialogColor
        radius: 16
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    component SheetAction: ItemDelegate {
        id: action
        property color textColor: Material.foreground
        Layout.fillWidth: true
        Accessible.name: text
        Accessible.role: Accessible.Button
        contentItem: Label {
            text: action.text
            color: action.textColor
            font.pixelSize: 15
            horizontalAlignment: Text.AlignHCenter
        }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 6
        Accessible.role: Accessible.Dialog
        Accessible.name: sheet.title

        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: sheet.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.bold: true
            font.pixelSize: 16
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: sheet.memberCount + (sheet.memberCount === 1 ? " member, " : " members, ") + sheet.onlineCount + " online"
            color: UiPalette.secondaryText(Material.theme)
            font.pixelSize: 12
        }
        ListView {
            Layout.fillWidth: true
            Layout.preferredHeight: 72
            Layout.topMargin: 6
            orientation: ListView.Horizontal
            spacing: 12
            interactive: contentWidth > width
            model: sheet.members
            delegate: ColumnLayout {
                required property var modelData
                width: 56
                spacing: 4
                UserAvatar {
                    Layout.alignment: Qt.AlignHCenter
                    size: 44
                    dotAtTop: true
                    name: modelData.name
                    userId: modelData.id
                    image: modelData.image
                    online: modelData.online
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 11
                }
            }
        }
        SheetAction {
            text: sheet.viewInfoText
            onClicked: { sheet.close(); sheet.viewInfo() }
        }
        SheetAction {
            visible: sheet.canLeave
            text: sheet.leaveText
            onClicked: { sheet.close(); sheet.leave() }
        }
        SheetAction {
            visible: sheet.canDelete
            text: sheet.deleteText
            textColor: "#E53935"
            onClicked: { sheet.close(); sheet.deleteRequested() }
        }
        SheetAction {
            text: sheet.cancelText
            onClicked: sheet.close()
        }
    }
}
