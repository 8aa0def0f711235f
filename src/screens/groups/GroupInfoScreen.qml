import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// "/group_info_screen": a group's title, its members (search, rows, the "more" row) and
// its options. Ctrl+F goes to the member search; Down from there enters the list; Enter
// on a row opens the member's sheet.
Page {
    id: page
    property PageRoute route

    GroupInfoScreenState {
        id: info
        route: page.route
        titleWidth: (page.Window.window ? page.Window.window.width : page.width) * 2 / 3
    }

    background: Rectangle { color: AppTheme.appBackground }

    // The member search takes the focus once it shows (the viewer's rights may come late).
    property bool searchFocused: false
    function focusSearchOnce() {
        if (searchFocused || !info.mayManageMembers || !list.headerItem)
            return
        searchFocused = true
        list.headerItem.focusSearch()
    }
    Connections {
        target: info
        function onRightsChanged() { Qt.callLater(page.focusSearchOnce) }
    }
    Component.onCompleted: Qt.callLater(page.focusSearchOnce)

    // Ctrl+F goes to the member search from anywhere on the page (the key handler serves
    // when a page below holds the same shortcut).
    Shortcut {
        sequence: StandardKey.Find
        enabled: info.mayManageMembers && page.visible
        onActivated: list.headerItem.focusSearch()
    }
    Keys.onPressed: function(event) {
        if (event.matches(StandardKey.Find) && info.mayManageMembers) {
            list.headerItem.focusSearch()
            event.accepted = true
        }
    }
    Keys.onEscapePressed: if (page.route && page.route.navigator.canPop) page.route.navigator.pop()

    header: ToolBar {
        implicitHeight: 56
        Material.elevation: 1
        RowLayout {
            anchors.fill: parent
            spacing: 4
            ToolButton {
                visible: page.route && page.route.navigator.canPop
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/arrow_back.svg"
                icon.color: AppTheme.textColor
                Accessible.role: Accessible.Button
                Accessible.name: AppLocalizations.back
                onClicked: page.route.navigator.pop()
            }
            Label {
                objectName: "groupInfoTitle"
                Layout.fillWidth: true
                text: info.title
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: 16
                font.bold: true
                color: AppTheme.textColor
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            ToolButton {
                visible: info.showsAddButton
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/person_add.svg"
                icon.color: AppTheme.textColor
                Accessible.role: Accessible.Button
                Accessible.name: "Add member"
                onClicked: addDialog.open()
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: !info.loaded
        visible: running
        Accessible.name: AppLocalizations.loading
    }

    ListView {
        id: list
        objectName: "groupMembers"
        anchors.fill: parent
        visible: info.loaded
        clip: true
        model: info.showsMemberList ? info.members : null
        keyNavigationEnabled: true
        activeFocusOnTab: true
        currentIndex: -1
        Accessible.role: Accessible.List
        Accessible.name: AppLocalizations.members
        Keys.onUpPressed: function(event) {
            if (currentIndex <= 0 && headerItem.searchVisible) {
                headerItem.focusSearch()
                event.accepted = true
            } else {
                event.accepted = false
            }
        }
        ScrollBar.vertical: ScrollBar {}

        header: Item {
            width: list.width
            height: searchVisible ? search.implicitHeight : 0
            readonly property bool searchVisible: info.mayManageMembers
            function focusSearch() { search.input.forceActiveFocus() }
            SearchTextField {
                id: search
                anchors.fill: parent
                visible: parent.searchVisible
                hintText: AppLocalizations.search
                accessibleName: "Search members"
                showClear: text.length > 0
                onTextEdited: info.searchFieldEdited(text)
                // Down leaves the field for the first member.
                Keys.onDownPressed: {
                    if (list.count > 0) {
                        list.currentIndex = 0
                        list.forceActiveFocus()
                    }
                }
            }
        }

        delegate: MemberRow {
            id: memberRow
            required property int index
            required property var model
            width: list.width
            highlighted: ListView.isCurrentItem && list.activeFocus
            title: model.title
            userId: model.userId
            image: model.image
            online: model.online
            presence: presenceLine.text
            roleLabel: model.roleLabel
            banned: model.banned
            bannedText: AppLocalizations.banned
            errorColor: AppTheme.errorTextColor
            focusPolicy: Qt.NoFocus
            PresenceLine {
                id: presenceLine
                online: memberRow.model.online
                lastActive: memberRow.model.lastActive
            }
            onClicked: page.openSheet(memberRow.model.userId)
        }
        Keys.onReturnPressed: if (currentIndex >= 0) page.openSheet(info.members.userIdAt(currentIndex))
        Keys.onEnterPressed: if (currentIndex >= 0) page.openSheet(info.members.userIdAt(currentIndex))

        footer: ColumnLayout {
            width: list.width
            spacing: 0
            ItemDelegate {
                id: moreRow
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                visible: info.showsMemberList && info.members.moreVisible
                enabled: !info.membersLoading
                Accessible.role: Accessible.Button
                Accessible.name: info.members.moreText
                Accessible.onPressAction: info.showMore()
                Keys.onReturnPressed: info.showMore()
                Keys.onEnterPressed: info.showMore()
                onClicked: info.showMore()
                contentItem: RowLayout {
                    spacing: 12
                    Icon {
                        Layout.leftMargin: 24
                        name: "arrow_down"
                        size: 20
                        color: UiPalette.secondaryText(Material.theme)
                    }
                    Label {
                        Layout.fillWidth: true
                        text: info.members.moreText
                        color: UiPalette.secondaryText(Material.theme)
                    }
                    BusyIndicator {
                        Layout.preferredWidth: 24
                        Layout.preferredHeight: 24
                        running: info.membersLoading
                        visible: running
                    }
                }
            }
            SeparatorBand {
                Layout.fillWidth: true
                visible: info.mayManageMembers
            }
            OptionTile {
                Layout.fillWidth: true
                visible: info.showsGroupSettings
                iconName: "settings"
                text: "Group Settings"
                chevron: true
                onClicked: info.openGroupSettings()
            }
            SwitchTile {
                Layout.fillWidth: true
                iconName: "Icon_mute"
                text: AppLocalizations.muteGroup
                known: info.mute !== null && info.mute.known
                busy: info.mute !== null && info.mute.busy
                checked: info.mute !== null && info.mute.muted
                onToggled: function(checked) { info.mute.setMuted(checked) }
            }
            OptionTile {
                Layout.fillWidth: true
                iconName: "pin"
                text: AppLocalizations.pinnedMessages
                chevron: true
                onClicked: info.openPinnedMessages()
            }
            OptionTile {
                Layout.fillWidth: true
                iconName: "pictures"
                text: AppLocalizations.photosAndVideos
                chevron: true
                onClicked: info.openMedia()
            }
            OptionTile {
                Layout.fillWidth: true
                iconName: "files"
                text: AppLocalizations.files
                chevron: true
                onClicked: info.openFiles()
            }
            OptionTile {
                Layout.fillWidth: true
                visible: info.showsLeave
                iconName: "person_remove"
                text: AppLocalizations.leaveGroup
                textColor: AppTheme.errorTextColor
                onClicked: info.leaveGroup()
            }
        }
    }

    function openSheet(userId) {
        sheet.userId = userId
        sheet.open()
    }

    MemberSheet {
        id: sheet
        parent: Overlay.overlay
        route: page.route
        channel: info.channel
        mayManageMembers: info.mayManageMembers
    }

    AddMemberDialog {
        id: addDialog
        parent: Overlay.overlay
        addMember: info.addMember
    }
}
