import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/feed_home": the Explore timeline as a page of its own, with a way back.
Page {
    id: page
    property PageRoute route

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                visible: page.route && page.route.navigator.canPop
                Accessible.name: AppLocalizations.back
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
                onClicked: page.route.navigator.pop()
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                text: AppLocalizations.explore
                font.pixelSize: 20
                font.bold: true
            }
        }
    }
    FeedHomeScreen {
        anchors.fill: parent
        focus: true
        route: page.route
    }
}
