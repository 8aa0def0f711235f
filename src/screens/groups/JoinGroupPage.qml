import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/join_group": a public channel the member does not belong to: its row, its
// description and one button, "Apply To Join" (opens the join link) or "Join Group".
Page {
    id: page
    property PageRoute route

    JoinGroupPageState {
        id: state
        route: page.route
    }

    background: Rectangle { color: AppTheme.appBackground }

    header: ToolBar {
        Material.background: AppTheme.barBackground
        RowLayout {
            anchors.fill: parent
            ToolButton {
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
                Accessible.name: AppLocalizations.back
                onClicked: state.back()
            }
            Label {
                Layout.fillWidth: true
                text: state.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 18
                font.bold: true
            }
        }
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: state.back()
    }

    ChannelPresenter {
        id: presenter
        channel: state.channel
        accentColor: Material.accentColor
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        KorviChannelListTile {
            Layout.fillWidth: true
            presenter: presenter
            interactive: false
            showSending: false
            showDate: false
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            Label {
                width: page.width - 32
                text: state.description
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Button {
            id: button
            Layout.fillWidth: true
            highlighted: true
            focus: true
            text: state.buttonText
            enabled: !state.busy
            Accessible.name: text
            onClicked: state.activate()
            Keys.onReturnPressed: state.activate()
            Keys.onEnterPressed: state.activate()
            BusyIndicator {
                anchors.centerIn: parent
                width: 28
                height: 28
                running: state.busy
                visible: running
            }
        }
    }
    Component.onCompleted: button.forceActiveFocus()
}
