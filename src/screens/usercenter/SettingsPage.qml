import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/settings_page".
Page {
    id: page
    property PageRoute route

    SettingsPageState {
        id: state
        route: page.route
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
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
            objectName: "notificationSwitch"
            Layout.fillWidth: true
            text: AppLocalizations.notification
            enabled: state.notificationKnown
            checked: state.notification
            onToggled: state.setNotification(checked)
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
        Label {
            Layout.leftMargin: 16
            text: state.fontSizeLabel
        }
        Slider {
            objectName: "fontSizeSlider"
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            from: 10
            to: 20
            value: state.fontSize
            onMoved: state.previewFontSize(value)
            onPressedChanged: if (!pressed) state.commitFontSize(value)
        }
        Label {
            Layout.leftMargin: 16
            Layout.topMargin: 8
            text: state.versionText
            color: Material.secondaryTextColor
        }
        Button {
            Layout.leftMargin: 8
            Layout.topMargin: 8
            visible: state.cacheAvailable
            flat: true
            text: AppLocalizations.clearCache
            onClicked: state.clearCache()
        }
    }
}
