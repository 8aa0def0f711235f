import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The header of the channel list: the member's avatar, the title, an optional action,
// and under them a line that tells when the chat connection is down or coming back.
ToolBar {
    id: header

    property string title
    property string userName
    property string userId
    property url userImage
    // "connected", "connecting" or "disconnected".
    property string connectionState: "connected"
    property string connectingText: "Reconnecting..."
    property string disconnectedText: "Disconnected"
    property bool actionVisible: false
    property string actionIcon: "add_chat"
    // What screen readers call the avatar button and the action (the avatar: the user's name).
    property string avatarName
    property string actionName

    signal avatarTapped()
    signal actionTriggered()

    // From the parts' own sizes, never from the laid-out ones (those follow this height).
    implicitHeight: 56 + (stateLine.visible ? stateLine.implicitHeight : 0)
    Material.elevation: 1

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Layout.leftMargin: 12
            Layout.rightMargin: 8
            spacing: 12
            UserAvatar {
                size: 36
                name: header.userName
                userId: header.userId
                image: header.userImage
                online: header.connectionState === "connected"
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: header.avatarName.length > 0 ? header.avatarName : header.userName
                Accessible.onPressAction: header.avatarTapped()
                Keys.onReturnPressed: header.avatarTapped()
                Keys.onSpacePressed: header.avatarTapped()
                TapHandler { onTapped: header.avatarTapped() }
            }
            Label {
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
                text: header.title
                font.pixelSize: 20
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
            }
            ToolButton {
                visible: header.actionVisible
                Accessible.name: header.actionName
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/" + header.actionIcon + ".svg"
                onClicked: header.actionTriggered()
            }
            Item {  // keeps the title centred when there is no action
                visible: !header.actionVisible
                implicitWidth: 36
            }
        }
        Rectangle {
            id: stateLine
            Accessible.role: Accessible.AlertMessage
            Accessible.name: visible ? stateText.text : ""
            Layout.fillWidth: true
            visible: header.connectionState !== "connected"
            implicitHeight: 24
            Layout.preferredHeight: implicitHeight
            color: header.connectionState === "connecting" ? "#FFB300" : "#C62828"
            RowLayout {
                anchors.centerIn: parent
                spacing: 8
                BusyIndicator {
                    visible: header.connectionState === "connecting"
                    running: visible
                    implicitWidth: 16
                    implicitHeight: 16
                }
                Label {
                    id: stateText
                    text: header.connectionState === "connecting" ? header.connectingText : header.disconnectedText
                    color: header.connectionState === "connecting" ? "black" : "white"
                    font.pixelSize: 12
                    font.bold: true
                }
            }
        }
    }
}
