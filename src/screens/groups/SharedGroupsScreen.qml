import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// The groups the viewer shares with the other person of a one-to-one conversation.
Page {
    id: page
    property PageRoute route

    SharedGroupsScreenState {
        id: state
        route: page.route
        rowWidth: list.width
    }

    background: Rectangle { color: AppTheme.appBackground }

    header: ToolBar {
        Material.background: AppTheme.barBackground
        RowLayout {
            anchors.fill: parent
            ToolButton {
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
                Accessible.role: Accessible.Button
                Accessible.name: AppLocalizations.back
                onClicked: state.back()
            }
            Label {
                Layout.fillWidth: true
                text: AppLocalizations.sharedGroups
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
            }
        }
    }

    // Keys that no control takes come up to the page.
    Keys.onEscapePressed: state.back()

    BusyIndicator {
        anchors.centerIn: parent
        running: state.status === SharedGroupsScreenState.Loading
        visible: running
    }

    ColumnLayout {
        anchors.centerIn: parent
        visible: state.status === SharedGroupsScreenState.Failed
        spacing: 12
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: AppLocalizations.operationCouldNotBeCompleted
        }
        Button {
            id: retry
            Layout.alignment: Qt.AlignHCenter
            text: "Retry"
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: state.reload()
        }
    }

    EmptyStateView {
        anchors.centerIn: parent
        width: parent.width - 48
        visible: state.status === SharedGroupsScreenState.Ready && state.rows.length === 0
        iconName: "Icon_message"
        iconSize: 136
        title: AppLocalizations.noSharedGroups
        hint: AppLocalizations.groupSharedWithUserAppearHere
    }

    ListView {
        id: list
        anchors.fill: parent
        visible: state.status === SharedGroupsScreenState.Ready && count > 0
        model: state.rows
        focus: true
        keyNavigationEnabled: true
        clip: true
        Accessible.role: Accessible.List
        Accessible.name: AppLocalizations.sharedGroups
        delegate: ItemDelegate {
            id: row
            required property var modelData
            required property int index
            width: ListView.view.width
            height: 64
            highlighted: ListView.isCurrentItem && list.activeFocus
            Accessible.role: Accessible.ListItem
            Accessible.name: modelData.title
            Accessible.description: modelData.memberCount + " " + AppLocalizations.members.toLowerCase()
            ChannelPresenter {
                id: presenter
                channel: row.modelData.channel
                accentColor: Material.accentColor
            }
            contentItem: RowLayout {
                spacing: 12
                KorviChannelAvatar {
                    avatar: presenter.avatar
                    size: 40
                }
                Label {
                    Layout.fillWidth: true
                    text: row.modelData.title
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    font.bold: true
                    elide: Text.ElideRight
                }
                Label {
                    text: row.modelData.memberCount + " " + AppLocalizations.members.toLowerCase()
                    opacity: 0.5
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                height: 1
                color: AppTheme.secondaryTextColor
                opacity: 0.2
            }
        }
    }
}
