import QtQuick
import QtQuick.Controls
import Korvi.App

// "/home": the signed-in frame with its own navigator.
Item {
    id: page
    property PageRoute route

    HomePageState {
        id: state
        route: page.route
    }

    NavigatorView {
        anchors.fill: parent
        navigator: state.navigator
    }

    Shortcut {
        sequences: [StandardKey.Back]
        onActivated: state.back()
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: state.back()
    }
}
