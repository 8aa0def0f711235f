import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// The staff timeline: a spinner while loading, the failure or the empty note with
// "Reload", else the cards. Pull down (or drag with the mouse) to refresh; the end of the
// list loads older posts. F5 reloads, Tab walks the cards, Ctrl+N writes a post (staff).
FocusScope {
    id: root
    property TimelineScreenState state

    readonly property bool showingList: state && !state.loading && state.loadError === "" && cards.count > 0

    Shortcut {
        sequence: "F5"
        enabled: root.visible
        onActivated: root.state.reload()
    }
    Shortcut {
        sequence: "Ctrl+N"
        enabled: root.visible && root.state && root.state.staff
        onActivated: root.state.addActivity()
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: root.state && root.state.loading
        visible: running
        Accessible.name: AppLocalizations.loading
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: root.state && !root.state.loading && !root.showingList
        spacing: 16
        Label {
            objectName: "timelineNote"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.state && root.state.loadError !== "" ? root.state.loadError : AppLocalizations.noFeed
            color: root.state && root.state.loadError !== "" ? AppTheme.errorTextColor : AppTheme.textColor
            Accessible.role: root.state && root.state.loadError !== "" ? Accessible.AlertMessage : Accessible.StaticText
            Accessible.name: text
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            text: AppLocalizations.feedReload
            highlighted: true
            Accessible.name: text
            onClicked: root.state.reload()
        }
    }

    ListView {
        id: cards
        anchors.fill: parent
        visible: root.showingList
        model: root.state ? root.state.activities : null
        focus: true
        topMargin: 16
        bottomMargin: 16
        reuseItems: false
        boundsBehavior: Flickable.DragOverBounds
        keyNavigationEnabled: true
        Accessible.role: Accessible.List
        Accessible.name: "Timeline"

        delegate: Column {
            width: cards.width
            ActivityCard {
                width: parent.width
                height: implicitHeight
                card: model.card
            }
            Rectangle {
                width: parent.width
                height: 1
                color: AppTheme.secondaryTextColor
                opacity: 0.3
            }
        }

        // Pull to refresh: a drag past the top by more than the spinner's height.
        property bool pulled: false
        onDraggingChanged: {
            if (dragging)
                pulled = false
            else if (pulled)
                root.state.refresh()
        }
        onContentYChanged: if (dragging && contentY < originY - topMargin - 72) pulled = true
        onAtYEndChanged: if (atYEnd && count > 0 && root.state) root.state.loadMore()

        header: Item {
            width: cards.width
            height: root.state && root.state.refreshing ? 40 : 0
            BusyIndicator {
                anchors.centerIn: parent
                running: root.state && root.state.refreshing
                visible: running
                implicitWidth: 28
                implicitHeight: 28
                Accessible.name: AppLocalizations.loading
            }
        }
        footer: Item {
            width: cards.width
            height: 48
            BusyIndicator {
                anchors.centerIn: parent
                running: root.state && root.state.loadingMore
                visible: running
                Accessible.name: AppLocalizations.loading
            }
            Label {
                objectName: "timelineEnd"
                anchors.centerIn: parent
                visible: root.state && root.state.atEnd && !root.state.loadingMore
                text: "\u2014"
                color: AppTheme.secondaryTextColor
                Accessible.name: "End of the timeline"
            }
        }

        // A new list fades in.
        NumberAnimation on opacity {
            id: fadeIn
            from: 0
            to: 1
            duration: 350
            running: false
        }
        Connections {
            target: root.state
            function onListKeyChanged() { fadeIn.restart() }
        }
        // Pressing on the list takes the focus from any field.
        TapHandler { onPressedChanged: if (pressed) cards.forceActiveFocus() }
    }

    RoundButton {
        anchors { right: parent.right; bottom: parent.bottom; margins: 24 }
        visible: root.state && root.state.staff
        width: 56
        height: 56
        highlighted: true
        text: "+"
        font.pointSize: 22
        Accessible.name: "New post"
        onClicked: root.state.addActivity()
    }

    AddActivityDialog {
        editor: root.state ? root.state.editor : null
    }
}
