import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.Ui

// One person in a list: avatar with the online dot, the name in bold (or "name<email>"),
// a grey line under it, and a check mark when chosen. Enter and Space activate it.
ItemDelegate {
    id: row
    property string userId
    property string title
    property string subtitle
    property url image
    property bool online: false
    property bool selected: false
    default property alias trailing: trailingRow.data

    implicitHeight: 64
    leftPadding: 16
    rightPadding: 16
    focusPolicy: Qt.StrongFocus
    highlighted: ListView.isCurrentItem && activeFocus
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: subtitle
    Accessible.checkable: selected
    Accessible.checked: selected
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: RowLayout {
        spacing: 12
        UserAvatar {
            size: 40
            name: row.title
            userId: row.userId
            image: row.image
            online: row.online
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.title
                font.bold: true
                font.pixelSize: 15
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                visible: text.length > 0
                text: row.subtitle
                font.pixelSize: 13
                color: UiPalette.secondaryText(row.Material.theme)
                elide: Text.ElideRight
            }
        }
        RowLayout {
            id: trailingRow
            spacing: 8
        }
        Icon {
            visible: row.selected
            name: "check"
            size: 24
            color: row.Material.accent
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.leftMargin: 68
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: row.Material.dividerColor
    }
}
