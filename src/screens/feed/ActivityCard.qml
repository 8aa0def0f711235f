import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// One timeline activity: writer, text, pictures, when it was posted and the likes. Space
// likes, the menu key opens the staff menu, arrows turn the pictures.
FocusScope {
    id: root
    property ActivityCardState card

    implicitHeight: column.implicitHeight + 32
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: card ? card.writerName + ": " + card.text : ""
    Accessible.description: card ? card.postedOn : ""

    Keys.onSpacePressed: card.likeOperate()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu && menuButton.visible) {
            postMenu.open()
            event.accepted = true
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        color: "transparent"
        border.width: 2
        visible: root.activeFocus
        border.color: Material.accent
        radius: 6
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            UserAvatar {
                size: 40
                name: root.card ? root.card.writerName : ""
                userId: root.card ? root.card.writerId : ""
                image: root.card ? root.card.writerImage : ""
                showOnlineDot: false
            }
            Label {
                Layout.fillWidth: true
                text: root.card ? root.card.writerName : ""
                font.pointSize: 18
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            BusyIndicator {
                visible: root.card && root.card.busy
                running: visible
                implicitWidth: 32
                implicitHeight: 32
            }
            ToolButton {
                id: menuButton
                visible: root.card && (root.card.canEdit || root.card.canDelete) && !root.card.busy
                text: "\u22ee"
                font.pointSize: 18
                Accessible.role: Accessible.ButtonMenu
                Accessible.name: "Post menu"
                onClicked: postMenu.open()
                Menu {
                    id: postMenu
                    y: menuButton.height
                    MenuItem {
                        text: AppLocalizations.edit
                        height: 48
                        enabled: root.card && root.card.canEdit
                        Accessible.name: text
                        onTriggered: root.card.edit()
                    }
                    MenuItem {
                        text: AppLocalizations.delete
                        height: visible ? 48 : 0
                        visible: root.card && root.card.canDelete
                        Accessible.name: text
                        onTriggered: root.card.remove()
                    }
                }
            }
        }

        LinkifiedText {
            Layout.fillWidth: true
            source: root.card ? root.card.text : ""
            onLaunchFailed: message => root.card.showLaunchFailure(message)
        }

        ZoomableGallery {
            Layout.fillWidth: true
            Layout.preferredHeight: 300
            visible: root.card && root.card.hasImages && count > 0
            images: root.card ? root.card.imageSources : []
        }

        Label {
            Layout.topMargin: 8
            text: root.card ? root.card.postedOn : ""
            color: "grey"
            font.pointSize: 12
            font.weight: Font.Medium
        }

        LikeButton {
            Layout.alignment: Qt.AlignHCenter
            liked: root.card ? root.card.liked : false
            count: root.card ? root.card.likeCount : 0
            onToggled: root.card.likeOperate()
        }
    }
}
