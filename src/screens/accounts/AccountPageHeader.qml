import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvi.App

// The app bar of the account pages: a back arrow that closes the page, and the title.
ToolBar {
    id: bar
    property string title
    property PageRoute route
    RowLayout {
        anchors.fill: parent
        ToolButton {
            icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: AppLocalizations.back
            onClicked: if (bar.route) bar.route.navigator.pop()
        }
        Label {
            Layout.fillWidth: true
            text: bar.title
            font.pixelSize: 20
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
}
