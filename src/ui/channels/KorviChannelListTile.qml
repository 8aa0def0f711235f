import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The row of a channel in a list, compact (8 points left and right): the channel's
// avatar; a title line [title, unread count or badge]; a subtitle line [subtitle,
// sending state, date]. Muted channels are drawn at half opacity (300 ms fade).
//
// The values come from a ChannelPresenter (Korvi.App) of the channel:
//
//   KorviChannelListTile {
//       presenter: ChannelPresenter { channel: model.channel; accentColor: Material.accentColor }
//       onTapped: ...
//   }
//
// Variations (what the public list and the join page change):
//   subtitleText    plain text shown instead of the presenter's subtitle (a description)
//   badgeText       a badge ("Pro") in place of the unread count
//   showSending     the sending state (default on)
//   showDate        the last-message date (default on)
//   interactive     taps and keys (default on)
//
// Keys while focused: Enter/Return/Space tap; Shift+F10 or Menu asks for the row's
// actions (`menuRequested`); Delete asks to delete (`deleteRequested`).
ItemDelegate {
    id: tile

    property QtObject presenter
    property string subtitleText
    property bool useSubtitleText: false
    property string badgeText
    property bool showSending: true
    property bool showDate: true
    property bool interactive: true

    signal tapped()
    signal menuRequested()
    signal deleteRequested()

    readonly property bool muted: presenter ? presenter.muted : false

    leftPadding: 8
    rightPadding: 8
    topPadding: 8
    bottomPadding: 8
    width: ListView.view ? ListView.view.width : implicitWidth
    focusPolicy: interactive ? Qt.StrongFocus : Qt.NoFocus
    hoverEnabled: interactive
    down: interactive && pressed

    Accessible.role: Accessible.ListItem
    Accessible.name: presenter ? presenter.accessibleName : ""
    Accessible.onPressAction: if (tile.interactive) tile.tapped()

    onClicked: if (interactive) tapped()
    Keys.onReturnPressed: if (interactive) tapped()
    Keys.onEnterPressed: if (interactive) tapped()
    Keys.onMenuPressed: menuRequested()
    Keys.onDeletePressed: deleteRequested()
    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
            tile.menuRequested()
            event.accepted = true
        }
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: tile.interactive
        onTapped: tile.menuRequested()
    }

    contentItem: RowLayout {
        spacing: 12
        opacity: tile.muted ? 0.5 : 1.0
        // Faded on purpose: the contrast checks of the view tests leave a muted row out.
        readonly property bool deemphasized: tile.muted
        Behavior on opacity { NumberAnimation { duration: 300 } }

        KorviChannelAvatar {
            Layout.alignment: Qt.AlignVCenter
            size: 40
            avatar: tile.presenter ? tile.presenter.avatar : ({})
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Label {
                    Layout.fillWidth: true
                    text: tile.presenter ? tile.presenter.title : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.bold: true
                    font.pixelSize: 14
                }
                Badge {
                    visible: tile.badgeText.length > 0
                    text: tile.badgeText
                }
                UnreadCountIndicator {
                    visible: tile.badgeText.length === 0 && count > 0
                    count: tile.presenter ? tile.presenter.unreadCount : 0
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    Layout.fillWidth: true
                    text: tile.useSubtitleText ? tile.subtitleText : (tile.presenter ? tile.presenter.subtitle : "")
                    textFormat: tile.useSubtitleText ? Text.PlainText : Text.StyledText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    font.pixelSize: 13
                    color: UiPalette.secondaryText(Material.theme)
                }
                SendingIndicator {
                    visible: tile.showSending && sendingState.length > 0
                    sendingState: tile.presenter ? tile.presenter.sendingState : ""
                    Layout.rightMargin: visible ? 4 : 0
                }
                Label {
                    visible: tile.showDate
                    text: tile.presenter ? tile.presenter.dateText : ""
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: UiPalette.secondaryText(Material.theme)
                }
            }
        }
    }
}
