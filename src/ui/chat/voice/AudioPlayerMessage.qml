import QtQuick
import QtQuick.Controls
import Korvi.Ui

// A voice note's player, 250 by 50: play/pause and the position slider. The player
// itself comes from the page's pool by the note's address, so that it keeps playing
// while the list scrolls and this view is reused for other notes.
Item {
    id: root
    // The page's players; `url` the note's audio address (empty while uploading).
    property VoicePlayerPool pool
    property string url
    readonly property VoicePlayer player: d.player
    readonly property bool showsMarker: !d.player || (d.player.loading && !d.player.failed)
    property color playColor: "#1E88E5"
    property color pauseColor: "#E53935"

    implicitWidth: 250
    implicitHeight: 50

    QtObject {
        id: d
        property VoicePlayer player: null
        // Takes the player of the current address before giving back the previous one, so
        // that a view reused for the same note keeps its player.
        function take() {
            const previous = player
            player = root.pool && root.url.length > 0 ? root.pool.acquire(root.url) : null
            if (previous && root.pool)
                root.pool.release(previous)
        }
    }
    onUrlChanged: d.take()
    onPoolChanged: d.take()
    Component.onCompleted: d.take()
    Component.onDestruction: if (d.player && root.pool) root.pool.release(d.player)

    AudioLoadingMessage {
        anchors.verticalCenter: parent.verticalCenter
        visible: root.showsMarker
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        visible: !!d.player && d.player.failed
        spacing: 8
        leftPadding: 8
        Icon {
            name: "error"
            size: 24
            color: root.pauseColor
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: d.player ? d.player.errorString : ""
        }
        Button {
            text: qsTr("Retry")
            flat: true
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Retry voice message")
            onClicked: d.player.retry()
        }
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        visible: !root.showsMarker && !d.player.failed

        AbstractButton {
            id: playButton
            width: 48
            height: 48
            padding: 4
            focusPolicy: Qt.StrongFocus
            readonly property bool playing: !!d.player && d.player.playing
            Accessible.role: Accessible.Button
            Accessible.name: playing ? qsTr("Pause voice message") : qsTr("Play voice message")
            Accessible.onPressAction: clicked()
            onClicked: d.player.toggle()
            contentItem: Item {
                implicitWidth: 40
                implicitHeight: 40
                Icon {
                    anchors.centerIn: parent
                    size: 30
                    name: playButton.playing ? "pause" : "play"
                    color: playButton.playing ? root.pauseColor : root.playColor
                }
            }
            background: Rectangle {
                radius: 20
                color: playButton.visualFocus ? "#22000000" : "transparent"
            }
        }

        Slider {
            id: slider
            width: root.width - playButton.width - 8
            anchors.verticalCenter: parent.verticalCenter
            visible: !!d.player && d.player.durationUs >= 0 && d.player.positionUs >= 0
            from: 0
            to: d.player ? Math.max(0, d.player.durationUs) : 0
            // Follows the player except while the user drags it.
            Binding on value {
                when: !slider.pressed
                value: d.player ? Math.max(0, d.player.positionUs) : 0
                restoreMode: Binding.RestoreNone
            }
            Accessible.role: Accessible.Slider
            Accessible.name: qsTr("Voice message position")
            onMoved: d.player.seek(value)
        }
    }
}
