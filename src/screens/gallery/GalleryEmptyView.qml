import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui

// A gallery with nothing to show: a large icon, a title and a hint, centred.
ColumnLayout {
    id: view
    property string icon
    property string title
    property string hint
    spacing: 8
    Icon {
        Layout.alignment: Qt.AlignHCenter
        name: view.icon
        size: 136
        color: AppTheme.secondaryTextColor
    }
    Label {
        Layout.alignment: Qt.AlignHCenter
        text: view.title
        font.pixelSize: 14
        color: AppTheme.textColor
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Label {
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 360
        text: view.hint
        font.pixelSize: 14
        color: AppTheme.textColor
        opacity: 0.5
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
