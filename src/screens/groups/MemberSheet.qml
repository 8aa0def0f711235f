import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// The sheet of one member of a group: name, email (for staff), presence, picture, and the
// actions the viewer may take. The actions come from MemberSheetState as a list of
// {kind, text, colour}; a failed action keeps the sheet open (the state says why).
//
//   MemberSheet { route: page.route; channel: ...; mayManageMembers: ...; userId: ... }
//   sheet.open()
Drawer {
    id: sheet

    property alias route: sheetState.route
    property alias channel: sheetState.channel
    property alias mayManageMembers: sheetState.mayManageMembers
    property alias userId: sheetState.userId

    edge: Qt.BottomEdge
    modal: true
    Overlay.modal: ModalDimmer {}
    focus: true
    width: parent ? parent.width : 400
    height: content.implicitHeight
    topPadding: 0
    bottomPadding: 0

    MemberSheetState {
        id: sheetState
        onCloseRequested: sheet.close()
    }

    // Each opening reads the member as the channel holds it now.
    onAboutToShow: {
        const id = sheetState.userId
        sheetState.userId = ""
        sheetState.userId = id
    }
    onOpened: if (tileRepeater.count > 0) tileRepeater.itemAt(0).forceActiveFocus()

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
        width: parent.width
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: sheetState.name

        Item { Layout.preferredHeight: 24 }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            horizontalAlignment: Text.AlignHCenter
            text: sheetState.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 18
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 5
            visible: sheetState.email.length > 0
            horizontalAlignment: Text.AlignHCenter
            text: sheetState.email
            textFormat: Text.PlainText
            color: UiPalette.secondaryText(Material.theme)
        }
        PresenceLine {
            id: presence
            online: sheetState.online
            lastActive: sheetState.lastActive
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 5
            Layout.preferredHeight: Math.max(implicitHeight, 18)
            horizontalAlignment: Text.AlignHCenter
            text: sheetState.hasUser ? presence.text : ""
            color: UiPalette.secondaryText(Material.theme)
        }
        UserAvatar {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.bottomMargin: 12
            size: 64
            name: sheetState.name
            userId: sheetState.userId
            image: sheetState.image
            online: sheetState.online
        }

        Repeater {
            id: tileRepeater
            model: sheetState.tiles
            delegate: ItemDelegate {
                id: tile
                required property var modelData
                required property int index
                Layout.fillWidth: true
                Layout.preferredHeight: 64
                enabled: !sheetState.busy
                Accessible.role: Accessible.Button
                Accessible.name: modelData.text
                Accessible.onPressAction: sheetState.activate(modelData.kind)
                KeyNavigation.down: index + 1 < tileRepeater.count ? tileRepeater.itemAt(index + 1) : null
                KeyNavigation.up: index > 0 ? tileRepeater.itemAt(index - 1) : null
                Keys.onReturnPressed: sheetState.activate(modelData.kind)
                Keys.onEnterPressed: sheetState.activate(modelData.kind)
                onClicked: sheetState.activate(modelData.kind)
                Rectangle {
                    anchors.top: parent.top
                    width: parent.width
                    height: 1
                    color: Material.dividerColor
                }
                contentItem: Label {
                    text: tile.modelData.text
                    font.bold: true
                    font.pixelSize: 15
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: tile.modelData.colour === "error" ? AppTheme.errorTextColor
                         : tile.modelData.colour.length > 0 ? tile.modelData.colour : Material.foreground
                }
            }
        }
    }
}
