import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui

// The page of a route whose screen is not built yet: a back arrow and an honest note.
Page {
    id: page
    property PageRoute route
    property string title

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
                text: page.title
                font.pixelSize: 20
                font.bold: true
            }
        }
    }
    ComingSoonPage {
        anchors.fill: parent
        title: page.title
    }
}
