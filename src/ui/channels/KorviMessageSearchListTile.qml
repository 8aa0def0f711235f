import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A row of a message search result, compact: the author's avatar (online dot at the top
// right), a title line (author and channel) and the message preview with its date.
//
//   KorviMessageSearchListTile {
//       authorName: ...; authorId: ...; authorImage: ...; authorOnline: ...
//       title: "Ann in Book Club"
//       preview: ChatText.preview(message, searchText)   // escaped styled text (Korvi.App):
//                                                        // the search text in the accent colour
//       dateText: ChatText.listDate(message.createdAt)
//       onTapped: ...
//   }
//
// The row takes the keyboard focus like a button; Enter, Return and Space tap it.
ItemDelegate {
    id: tile

    property string authorName
    property string authorId
    property url authorImage
    property bool authorOnline: false
    property string title
    // Styled text (already escaped) of the message preview.
    property string preview
    // The preview without styling, for the accessible name.
    property string plainPreview
    property string dateText

    signal tapped()

    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 6
    width: ListView.view ? ListView.view.width : implicitWidth
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.ListItem
    Accessible.name: [title, plainPreview, dateText].filter(t => t.length > 0).join(", ")
    Accessible.onPressAction: tile.tapped()

    onClicked: tile.tapped()
    Keys.onReturnPressed: tile.tapped()
    Keys.onEnterPressed: tile.tapped()

    contentItem: RowLayout {
        spacing: 12
        UserAvatar {
            Layout.alignment: Qt.AlignVCenter
            size: 40
            dotAtTop: true
            name: tile.authorName
            userId: tile.authorId
            image: tile.authorImage
            online: tile.authorOnline
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: tile.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.bold: true
                font.pixelSize: 14
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                Label {
                    Layout.fillWidth: true
                    text: tile.preview
                    textFormat: Text.StyledText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    font.pixelSize: 13
                    color: UiPalette.secondaryText(Material.theme)
                }
                Label {
                    text: tile.dateText
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: UiPalette.secondaryText(Material.theme)
                }
            }
        }
    }
}
