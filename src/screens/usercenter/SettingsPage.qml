import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/settings_page". By keyboard: Tab goes back arrow, the two switches, size slider (arrow
// keys change and store the size), Clear Cache; Esc goes back.
Page {
    id: page
    property PageRoute route
    Accessible.role: Accessible.Pane
    Accessible.name: AppLocalizations.settings

    // Keys that no control takes come up to the page.
    Keys.onEscapePressed: page.route.navigator.pop()
    StackView.onActivated: notificationSwitch.forceActiveFocus()

    SettingsPageState {
        id: state
        route: page.route
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
                focusPolicy: Qt.StrongFocus
                Accessible.name: AppLocalizations.back
                onClicked: page.route.navigator.pop()
            }
            Label {
                Layout.fillWidth: true
                text: AppLocalizations.settings
                font.pixelSize: 20
                font.bold: true
            }
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        SwitchDelegate {
            id: notificationSwitch
            Layout.fillWidth: true
            text: AppLocalizations.notification
            focusPolicy: Qt.StrongFocus
            Accessible.name: text
            Accessible.checkable: true
            Accessible.checked: checked
            enabled: state.notificationKnown
            checked: state.notification
            onToggled: {
                state.setNotification(checked)
                // A toggle replaced the binding; the switch follows the state again.
                checked = Qt.binding(() => state.notification)
            }
        }
        SwitchDelegate {
            id: desktopSwitch
            Layout.fillWidth: true
            text: AppLocalizations.desktopNotifications
            focusPolicy: Qt.StrongFocus
            Accessible.name: text
            Accessible.checkable: true
            Accessible.checked: checked
            checked: state.desktopNotifications
            onToggled: {
                state.desktopNotifications = checked
                checked = Qt.binding(() => state.desktopNotifications)
            }
        }
        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: Material.dividerColor
        }
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 63
            Rectangle {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: sample.implicitWidth + 24
                height: sample.implicitHeight + 14
                radius: 14
                color: AppTheme.othersMessageBackground
                Label {
                    id: sample
                    anchors.centerIn: parent
                    text: "Example Message Text"
                    font.pixelSize: state.fontSize
                    color: AppTheme.textColor
                }
            }
        }
        KorviSliderListTile {
            Layout.fillWidth: true
            title: state.fontSizeLabel
            from: 10
            to: 20
            value: state.fontSize
            leading: Label {
                text: "Aa"
                font.bold: true
            }
            // Dragging previews; a release or a key press is a committed change.
            onValueMoved: (value) => state.previewFontSize(value)
            onChangeEnded: (value) => state.commitFontSize(value)
        }
        Label {
            Layout.leftMargin: 16
            Layout.topMargin: 8
            text: state.versionText
            color: AppTheme.secondaryTextColor
        }
        Button {
            Layout.leftMargin: 8
            Layout.topMargin: 8
            visible: state.cacheAvailable
            flat: true
            text: AppLocalizations.clearCache
            focusPolicy: Qt.StrongFocus
            Accessible.name: text
            onClicked: state.clearCache()
            Keys.onReturnPressed: state.clearCache()
            Keys.onEnterPressed: state.clearCache()
        }
    }
}
