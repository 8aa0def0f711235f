import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// The photos and videos of a channel in three columns of square cells, newest first; the
// next page loads near the end. Arrows move between cells, Home/End go to the first and
// last, Enter (or a click) opens the viewer, Escape goes back.
Page {
    id: page
    property PageRoute route

    ChannelMediaDisplayScreenState {
        id: gallery
        route: page.route
    }

    background: Rectangle { color: AppTheme.appBackground }
    header: GalleryHeader {
        title: AppLocalizations.photosAndVideos
        onBack: page.route.navigator.pop()
    }

    Keys.onEscapePressed: page.route.navigator.pop()

    BusyIndicator {
        anchors.centerIn: parent
        running: gallery.body === ChannelGalleryState.Loading
        visible: running
        Accessible.name: AppLocalizations.loading
    }

    EmptyStateView {
        anchors.centerIn: parent
        visible: gallery.body === ChannelGalleryState.Empty
        width: parent.width
        iconName: "pictures"
        titleSize: 14
        titleBold: false
        textColor: AppTheme.textColor
        iconColor: AppTheme.secondaryTextColor
        title: AppLocalizations.noMedia
        hint: AppLocalizations.photosOrVideosWillAppearHere
    }

    LazyLoadGridView {
        id: grid
        objectName: "mediaGrid"
        anchors.fill: parent
        visible: gallery.body === ChannelGalleryState.Items
        focus: true
        clip: true
        model: gallery.items
        cellWidth: Math.floor(width / 3)
        cellHeight: cellWidth
        reuseItems: true
        keyNavigationEnabled: true
        highlightFollowsCurrentItem: true
        Accessible.role: Accessible.List
        Accessible.name: AppLocalizations.photosAndVideos
        onScrolledTo: distance => gallery.scrolled(distance)
        Keys.onReturnPressed: gallery.openViewer(currentIndex)
        Keys.onEnterPressed: gallery.openViewer(currentIndex)
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Home) grid.currentIndex = 0
            else if (event.key === Qt.Key_End) grid.currentIndex = grid.count - 1
            else return
            event.accepted = true
        }
        footer: Item {
            width: grid.width
            height: gallery.loadingMore ? 56 : 0
            BusyIndicator {
                anchors.centerIn: parent
                running: gallery.loadingMore
                visible: running
            }
        }

        delegate: Item {
            id: cell
            required property int index
            required property string kind
            required property string pictureUrl
            required property string accessibleName
            width: grid.cellWidth
            height: grid.cellHeight
            Accessible.role: Accessible.Button
            Accessible.name: accessibleName
            Accessible.onPressAction: gallery.openViewer(index)

            Rectangle {
                anchors.fill: parent
                anchors.margins: 1
                color: AppTheme.dark ? "#2A2C30" : "#E8EAED"
                Image {
                    id: thumb
                    anchors.fill: parent
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                    // Decoded at the cell's size, the overhang around the centre cut: the
                    // grid never holds full pictures, nor enlarges small ones.
                    sourceSize: Qt.size(width, height)
                    source: cell.pictureUrl.length === 0 ? ""
                            : (cell.kind === "video" ? "image://korvi/videoframe/" : "image://korvi/crop/")
                              + encodeURIComponent(cell.pictureUrl)
                }
                Icon {
                    anchors.centerIn: parent
                    visible: cell.kind === "video"
                    name: "play"
                    size: 40
                    color: "white"
                }
                Icon {
                    anchors.centerIn: parent
                    visible: thumb.status === Image.Error && cell.kind !== "video"
                    name: "pictures"
                    size: 40
                    color: AppTheme.secondaryTextColor
                }
                Rectangle {
                    anchors.fill: parent
                    color: "transparent"
                    border.width: 3
                    border.color: Material.accentColor
                    visible: grid.activeFocus && grid.currentIndex === cell.index
                }
            }
            TapHandler {
                onTapped: {
                    grid.currentIndex = cell.index
                    gallery.openViewer(cell.index)
                }
            }
        }
    }
}
