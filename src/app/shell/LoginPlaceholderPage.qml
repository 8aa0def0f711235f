import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvi.App

// Stands for the login page until it is built: says so, and signs nobody in.
Page {
    property PageRoute route
    header: ToolBar {
        Label {
            anchors.centerIn: parent
            text: "Log In"
            font.pixelSize: AppTheme.headlineSize
            font.bold: true
        }
    }
    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Signing in is not built yet."
            color: AppTheme.secondaryTextColor
        }
    }
}
