import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/channel_page": the channel scope (loading, failure with Retry) around the channel page,
// or around the thread of a message when the scope decides so.
Page {
    id: page
    property PageRoute route
    // Set by routes pushed to show a thread (the scope reads it from the route).
    property bool opensThread: false

    ChannelScopeState {
        id: scopeState
        route: page.route
    }

    background: Rectangle { color: AppTheme.appBackground }

    BusyIndicator {
        anchors.centerIn: parent
        running: scopeState.status === ChannelScopeState.Loading
        visible: running
        Accessible.name: AppLocalizations.loading
    }

    ColumnLayout {
        anchors.centerIn: parent
        visible: scopeState.status === ChannelScopeState.Failed
        spacing: 12
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: AppLocalizations.somethingWentWrongErrorMessage
            font.pixelSize: 16
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: page.width - 48
            text: scopeState.errorText
            wrapMode: Text.WordWrap
            color: UiPalette.secondaryText(Material.theme)
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            text: "Retry"
            Accessible.name: text
            onClicked: scopeState.retry()
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            visible: page.route && page.route.navigator.canPop
            text: "Back"
            flat: true
            Accessible.name: text
            onClicked: page.route.navigator.pop()
        }
    }

    Loader {
        anchors.fill: parent
        active: scopeState.status === ChannelScopeState.Ready
        focus: true
        sourceComponent: scopeState.showsThread ? threadPage : channelPage
    }
    Component {
        id: channelPage
        ChannelPage {
            channelScope: scopeState
        }
    }
    Component {
        id: threadPage
        ThreadPage {
            channelScope: scopeState
        }
    }
}
