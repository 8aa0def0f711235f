import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.Ui

// One member of a group, 65 points high with a divider below: picture with the online
// dot, the name in bold, the presence line under it, and at the right the role label and
// "Banned" in the error colour.
//
//   MemberRow { title: ...; userId: ...; image: ...; online: ...; presence: ...
//               roleLabel: ...; banned: ...; bannedText: "Banned"; onClicked: ... }
ItemDelegate {
    id: row

    property string title
    property string userId
    property string image
    property bool online: false
    property string presence
    property string roleLabel
    property bool banned: false
    property string bannedText: "Banned"
    property color errorColor: "#EB5757"

    implicitHeight: 65
    padding: 0
    leftPadding: 16
    rightPadding: 16
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: [presence, roleLabel, banned ? bannedText : ""].filter(function(s) { return s.length > 0 }).join(", ")
    Accessible.onPressAction: row.clicked()
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()

    contentItem: RowLayout {
        spacing: 12
        UserAvatar {
            Layout.alignment: Qt.AlignVCenter
            size: 40
            name: row.title
            userId: row.userId
            image: row.image
            online: row.online
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                font.bold: true
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                visible: text.length > 0
                text: row.presence
                elide: Text.ElideRight
                font.pixelSize: 12
                color: UiPalette.secondaryText(Material.theme)
            }
        }
        Label {
            visible: text.length > 0
            text: row.roleLabel
            color: UiPalette.secondaryText(Material.theme)
        }
        Label {
            visible: row.banned
            text: row.bannedText
            color: row.errorColor
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 68
        height: 1
        color: Material.dividerColor
    }
}
