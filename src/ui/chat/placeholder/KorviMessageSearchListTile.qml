import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// Stand-in for the shared search result tile until it lands.
ItemDelegate {
    id: tile
    property string authorName
    property string messageText
    property date createdAt
    property string highlightText
    width: ListView.view ? ListView.view.width : 300
    Accessible.name: authorName + ": " + messageText
    contentItem: ColumnLayout {
        spacing: 2
        Label { text: tile.authorName; font.bold: true }
        Label {
            Layout.fillWidth: true
            text: tile.messageText
            elide: Text.ElideRight
            color: Material.secondaryTextColor
        }
    }
}
