import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The header of a conversation: back, the title with the member summary under it, the
// page's actions at the right, and a line while the chat connection is down.
ToolBar {
    id: header

    property string title
    property string subtitle
    // "connected", "connecting" or "disconnected".
    property string connectionState: "connected"
    property string connectingText: "Reconnecting..."
    property string disconnectedText: "Disconnected"
    property bool canGoBack: true
    property color textColor: Material.foreground
    // Items shown at the right, in order.
    default property alias actions: actionRow.data

    signal back()
    // The channel menu ("Pinned messages", "Photos and videos", "Files"), for a page that
    // answers its entries.
    property bool showChannelMenu: false
    property string pinnedMessagesText: "Pinned messages"
    signal pinnedRequested()
    signal mediaRequested()
    signal filesRequested()

    implicitHeight: 56 + (stateLine.visible ? stateLine.height : 0)
    Material.elevation: 1

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Layout.rightMargin: 12
            spacing: 4
            ToolButton {
                visible: header.canGoBack
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
                icon.color: header.textColor
                Accessible.name: "Back"
                onClicked: header.back()
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: header.canGoBack ? 0 : 12
                spacing: 0
                Label {
                    Layout.fillWidth: true
                    text: header.title
                    elide: Text.ElideRight
                    font.pixelSize: 17
                    font.bold: true
                    color: header.textColor
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Label {
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: header.subtitle
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: UiPalette.secondaryText(Material.theme)
                }
            }
            RowLayout {
                id: actionRow
                spacing: 10
            }
            ToolButton {
                id: menuButton
                visible: header.showChannelMenu
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/keyboard_control.svg"
                icon.color: header.textColor
                Accessible.name: "Channel menu"
                onClicked: channelMenu.open()
                Menu {
                    id: channelMenu
                    y: menuButton.height
                    MenuItem {
                        text: header.pinnedMessagesText
                        Accessible.name: text
                        onTriggered: header.pinnedRequested()
                    }
                    MenuItem {
                        text: "Photos and videos"
                        Accessible.name: text
                        onTriggered: header.mediaRequested()
                    }
                    MenuItem {
                        text: "Files"
                        Accessible.name: text
                        onTriggered: header.filesRequested()
                    }
                }
            }
        }
        Label {
            id: stateLine
            Layout.fillWidth: true
            visible: header.connectionState !== "connected"
            text: header.connectionState === "connecting" ? header.connectingText : header.disconnectedText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            padding: 4
            color: "white"
            background: Rectangle { color: header.connectionState === "connecting" ? "#F2994A" : "#EB5757" }
        }
    }
}
