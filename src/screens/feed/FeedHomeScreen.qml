import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// The "Explore" tab: a spinner until the member's chat and feed users are known, then
// the timeline; a note when the feed is not available in this sign-in; the failure of
// the feed sign-in with "Try again".
FocusScope {
    id: root
    property PageRoute route

    FeedHomeScreenState {
        id: home
        route: root.route
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: home.status === FeedHomeScreenState.Waiting
        visible: running
        Accessible.name: AppLocalizations.loading
    }

    Label {
        objectName: "feedUnavailable"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: home.status === FeedHomeScreenState.NoFeed
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: AppLocalizations.feedUnavailable
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: home.status === FeedHomeScreenState.Failed
        spacing: 16
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: home.errorText
            color: AppTheme.errorTextColor
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            text: AppLocalizations.tryAgain
            Accessible.name: text
            onClicked: home.retry()
        }
    }

    TimelineScreen {
        anchors.fill: parent
        visible: home.status === FeedHomeScreenState.Ready
        focus: visible
        state: home.timeline
    }
}
