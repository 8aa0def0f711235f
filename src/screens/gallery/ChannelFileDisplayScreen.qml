import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// The files of a channel, newest first, each once; the next page loads near the end. An
// entry downloads and opens its file (Enter), or shows it in the preview page (Space);
// arrows move, Home/End go to the first and last, Escape goes back.
Page {
    id: page
    property PageRoute route

    ChannelFileDisplayScreenState {
        id: files
        route: page.route
    }

    background: Rectangle { color: AppTheme.appBackground }
    header: GalleryHeader {
        title: AppLocalizations.files
        onBack: page.route.navigator.pop()
    }

    Keys.onEscapePressed: page.route.navigator.pop()

    BusyIndicator {
        anchors.centerIn: parent
        running: files.body === ChannelGalleryState.Loading
        visible: running
        Accessible.name: AppLocalizations.loading
    }

    EmptyStateView {
        anchors.centerIn: parent
        visible: files.body === ChannelGalleryState.Empty
        width: parent.width
        iconName: "files"
        titleSize: 14
        titleBold: false
        textColor: AppTheme.textColor
        iconColor: AppTheme.secondaryTextColor
        title: AppLocalizations.noFiles
        hint: AppLocalizations.filesAppearHere
    }

    LazyLoadListView {
        id: list
        objectName: "fileList"
        anchors.fill: parent
        visible: files.body === ChannelGalleryState.Items
        focus: true
        clip: true
        model: files.items
        keyNavigationEnabled: true
        topMargin: 8
        bottomMargin: 8
        Accessible.role: Accessible.List
        Accessible.name: AppLocalizations.files
        onScrolledTo: distance => files.scrolled(distance)
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Home) list.currentIndex = 0
            else if (event.key === Qt.Key_End) list.currentIndex = list.count - 1
            else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) list.currentItem.fetch()
            else if (event.key === Qt.Key_Space) files.preview(list.currentIndex)
            else return
            event.accepted = true
        }
        footer: Item {
            width: list.width
            height: files.loadingMore ? 56 : 0
            BusyIndicator {
                anchors.centerIn: parent
                running: files.loadingMore
                visible: running
            }
        }

        delegate: Rectangle {
            id: entry
            required property int index
            required property string title
            required property string sizeText
            required property string author
            required property date createdAt
            // This entry's download, once asked for.
            property var download: files.downloadOf(index)
            readonly property bool finished: !!download && !download.running && download.filePath.length > 0
            function fetch() { download = files.download(index) }

            width: list.width - 16
            x: 8
            height: 64
            radius: 8
            color: AppTheme.othersMessageBackground
            border.width: list.activeFocus && list.currentIndex === index ? 2 : 0
            border.color: Material.accentColor
            Accessible.role: Accessible.ListItem
            Accessible.name: title

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 8
                spacing: 12
                Icon {
                    name: "files"
                    size: 32
                    color: Material.accentColor
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: entry.title
                        elide: Text.ElideMiddle
                        color: AppTheme.textColor
                        font.pixelSize: 14
                    }
                    Label {
                        Layout.fillWidth: true
                        text: [entry.sizeText, entry.author, ChatText.listDate(entry.createdAt)]
                              .filter(t => t.length > 0).join(" · ")
                        elide: Text.ElideRight
                        color: AppTheme.secondaryTextColor
                        font.pixelSize: 12
                    }
                }
                ToolButton {
                    icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/eye.svg"
                    icon.color: AppTheme.textColor
                    Accessible.name: "Preview " + entry.title
                    onClicked: files.preview(entry.index)
                }
                ToolButton {
                    visible: entry.finished
                    icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/folder_open.svg"
                    icon.color: AppTheme.textColor
                    Accessible.name: "Show in folder"
                    onClicked: files.showInFolder(entry.index)
                }
                Item {
                    implicitWidth: 40
                    implicitHeight: 40
                    ToolButton {
                        anchors.fill: parent
                        visible: !entry.download || !entry.download.running
                        icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/" + (entry.finished ? "check" : "save_alt") + ".svg"
                        icon.color: AppTheme.textColor
                        Accessible.name: (entry.finished ? "Open " : "Download ") + entry.title
                        onClicked: {
                            list.currentIndex = entry.index
                            entry.fetch()
                        }
                    }
                    BusyIndicator {
                        anchors.fill: parent
                        visible: !!entry.download && entry.download.running && entry.download.indeterminate
                        running: visible
                        Accessible.name: "Downloading " + entry.title
                    }
                    ProgressBar {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        visible: !!entry.download && entry.download.running && !entry.download.indeterminate
                        value: entry.download ? entry.download.progress : 0
                        Accessible.name: "Downloading " + entry.title
                    }
                }
            }
        }
        spacing: 2
    }
}
