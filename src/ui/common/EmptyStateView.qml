import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.Ui

// What a list shows when it has nothing: a large icon, a bold title and a hint under it.
// The hint is styled text (bold parts, line breaks), centred.
Item {
    id: root

    property string iconName
    property int iconSize: 136
    property color iconColor: UiPalette.secondaryText(Material.theme)
    property string title
    property int titleSize: 17
    property bool titleBold: true
    property string hint
    property color textColor: Material.foreground

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Accessible.role: Accessible.StaticText
    Accessible.name: title
    Accessible.description: hintText.plainText

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 32)
        spacing: 12

        Icon {
            Layout.alignment: Qt.AlignHCenter
            visible: root.iconName.length > 0
            name: root.iconName
            size: root.iconSize
            color: root.iconColor
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.width - 32
            visible: text.length > 0
            text: root.title
            font.pixelSize: root.titleSize
            font.bold: root.titleBold
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: root.textColor
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        Label {
            id: hintText
            // The hint without its markup, for screen readers.
            readonly property string plainText: root.hint.replace(/<br\s*\/?>/g, " ").replace(/<[^>]*>/g, "")
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.width - 32
            visible: text.length > 0
            text: root.hint
            textFormat: Text.StyledText
            Accessible.role: Accessible.StaticText
            Accessible.name: plainText
            font.pixelSize: 14
            color: root.textColor
            opacity: 0.5
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
