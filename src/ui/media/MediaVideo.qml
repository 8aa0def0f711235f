import QtQuick
import QtQuick.Controls
import QtMultimedia
import Korvi.Ui

// A video or a sound from an address, still until played: a play/pause button over the
// picture (a note for a sound) and a position slider.
Item {
    id: root
    property url source
    property bool audioOnly: false
    property color textColor: "white"
    readonly property bool playing: player.playbackState === MediaPlayer.PlayingState
    signal failed(string error)

    function toggle() { playing ? player.pause() : player.play() }
    function stop() { player.stop() }

    MediaPlayer {
        id: player
        source: root.source
        videoOutput: video
        audioOutput: AudioOutput {}
        onErrorOccurred: (error, text) => root.failed(text)
    }
    VideoOutput {
        id: video
        anchors.fill: parent
        anchors.bottomMargin: controls.height
        visible: !root.audioOnly
    }
    Icon {
        anchors.centerIn: parent
        visible: root.audioOnly
        name: "mic"
        size: 96
        color: root.textColor
    }
    Row {
        id: controls
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 24, 640)
        height: 48
        spacing: 8
        RoundButton {
            id: playButton
            icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/" + (root.playing ? "pause" : "play") + ".svg"
            icon.color: root.textColor
            flat: true
            Accessible.role: Accessible.Button
            Accessible.name: root.playing ? "Pause" : "Play"
            onClicked: root.toggle()
        }
        Slider {
            width: parent.width - playButton.width - 8
            anchors.verticalCenter: parent.verticalCenter
            from: 0
            to: Math.max(1, player.duration)
            value: player.position
            enabled: player.seekable
            Accessible.name: "Position"
            onMoved: player.position = value
        }
    }
}
