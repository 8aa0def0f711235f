import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// The "Channels" tab of the main page: every public channel with its description, a
// "Pro" badge on those with a join link, the member's customer-service channel first.
// Keys: arrows, Home/End, PgUp/PgDn move; Enter opens (or the join page).
FocusScope {
    id: tab
    property PageRoute route

    PublicChannelListState {
        id: listState
        route: tab.route
    }

    ChannelListView {
        id: channels
        objectName: "publicChannelsList"
        anchors.fill: parent
        focus: true
        pagedModel: listState.channels
        Accessible.name: "Channels"

        onRowActivated: index => listState.openChannel(listState.channels.channelAt(index))

        delegate: Column {
            id: row
            required property var channel
            required property int index
            width: ListView.view.width

            ChannelPresenter {
                id: presenter
                channel: row.channel
                accentColor: Material.accentColor
            }
            KorviChannelListTile {
                width: row.width
                presenter: presenter
                focusPolicy: Qt.NoFocus
                highlighted: row.ListView.isCurrentItem && channels.activeFocus
                useSubtitleText: true
                subtitleText: presenter.description
                badgeText: presenter.joinLink.length > 0 ? "Pro" : ""
                showSending: false
                showDate: false
                onTapped: {
                    channels.currentIndex = row.index
                    listState.openChannel(row.channel)
                }
            }
            Rectangle {
                width: row.width
                height: 1
                color: Material.dividerColor
            }
        }

        emptyView: Component {
            Item {
                Icon {
                    anchors.centerIn: parent
                    name: "Icon_message"
                    size: 148
                    color: UiPalette.secondaryText(Material.theme)
                }
            }
        }
    }
}
