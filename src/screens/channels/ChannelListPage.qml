import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/channel_list_page": the main page with its four tabs.
Page {
    id: page
    property PageRoute route

    ChannelListPageState {
        id: state
        route: page.route
    }

    // The member's desktop notifications live as long as this page: the whole sign-in.
    MessageNotifications {
        route: page.route
    }

    visible: state.user.hasUser
    background: Rectangle { color: AppTheme.appBackground }

    header: ChannelListHeader {
        title: "Velmora"
        userName: state.user.name
        userId: state.user.id
        userImage: state.user.image
        connectionState: state.user.connectionState
        connectingText: AppLocalizations.reconnecting
        disconnectedText: AppLocalizations.disconnected
        avatarName: AppLocalizations.userCenter
        // Staff start chats from here; everybody else has no actions.
        actionVisible: state.user.staff
        actionName: AppLocalizations.newChat
        onActionTriggered: page.route.navigator.pushNamed("/new_chat")
        onAvatarTapped: page.forceActiveFocus()
    }

    Drawer {
        id: drawer
        objectName: "userDrawer"
        edge: Qt.LeftEdge
        width: Math.min(320, page.width * 0.8)
        height: page.height
        interactive: state.drawerAvailable
        dragMargin: 50
        topPadding: 8
        background: Rectangle { color: AppTheme.barBackground }
        UserCenterMenu {
            anchors.fill: parent
            Accessible.role: Accessible.Dialog
            Accessible.name: AppLocalizations.userCenter
            route: page.route
            scope: state.scope
            withHeader: true
            background: null
            onCloseRequested: drawer.close()
        }
    }

    // Every tab keeps the page's size while hidden: a list of no height would make a row
    // for every channel and load every page before it is first shown.
    Item {
        id: tabs
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: banner.top
        // The lists stop at the banner rather than run on under it.
        clip: true

        ChatsTab {
            anchors.fill: parent
            visible: state.currentTab === 0
            route: page.route
            pageState: state
            focus: state.currentTab === 0
        }
        PublicChannelsTab {
            anchors.fill: parent
            visible: state.currentTab === 1
            route: page.route
            focus: state.currentTab === 1
        }
        // The timeline loads when the tab is first opened, then stays.
        Loader {
            anchors.fill: parent
            active: false
            visible: state.currentTab === 2
            focus: visible
            // Keys go to the timeline whenever the tab is shown.
            onVisibleChanged: {
                if (visible)
                    active = true
                if (visible && item)
                    item.forceActiveFocus()
            }
            onLoaded: if (visible) item.forceActiveFocus()
            Component.onCompleted: if (visible) active = true
            sourceComponent: FeedHomeScreen {
                focus: true
                route: page.route
            }
        }
        UserCenterMenu {
            anchors.fill: parent
            visible: state.currentTab === 3
            route: page.route
            scope: state.scope
        }
    }

    AdBanner {
        id: banner
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        shown: state.bannerVisible
        imageUrl: state.bannerImageUrl
        maxHeight: state.bannerHeight
        onOpenRequested: state.openBannerLink()
        onCloseRequested: state.closeBanner()
    }

    footer: TabBar {
        id: bar
        objectName: "bottomNavigation"
        Accessible.role: Accessible.PageTabList
        Accessible.name: "Velmora"
        currentIndex: state.currentTab
        onCurrentIndexChanged: state.currentTab = currentIndex
        Material.background: AppTheme.barBackground

        component NavButton: TabButton {
            id: button
            property string iconName
            property int badge: 0
            implicitHeight: 60
            Accessible.role: Accessible.PageTab
            Accessible.name: text
            Accessible.description: badge > 0 ? badge + " " + AppLocalizations.message : ""
            contentItem: ColumnLayout {
                spacing: 2
                Item {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 24
                    implicitHeight: 24
                    Icon {
                        anchors.fill: parent
                        name: button.iconName
                        color: button.checked ? AppTheme.textColor : AppTheme.secondaryTextColor
                    }
                    UnreadCountIndicator {
                        count: button.badge
                        x: parent.width + 16 - width
                        y: -3
                    }
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: button.text
                    font.pixelSize: 12
                    font.bold: true
                    color: button.checked ? AppTheme.textColor : AppTheme.secondaryTextColor
                }
            }
        }

        NavButton { text: AppLocalizations.chats; iconName: "Icon_message"; badge: state.user.unreadCount }
        NavButton { text: "Channels"; iconName: "Icon_group" }
        NavButton { text: AppLocalizations.explore; iconName: "explore" }
        NavButton { objectName: "userCenterTab"; text: AppLocalizations.userCenter; iconName: "Icon_user" }
    }
}
