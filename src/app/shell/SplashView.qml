import QtQuick
import QtQuick.Controls
import Korvi.App

// The splash layer: the logo on the background colour, or the advertisement with its
// "SKIP" button. It takes every pointer and key event while it is up, so nothing under it
// reacts to a click meant for the advertisement; Escape skips.
Item {
    id: root

    required property SplashState splash
    readonly property color background: AppTheme.dark ? "#070a0d" : "#fcfcfc"
    readonly property color foreground: AppTheme.dark ? "white" : "black"

    visible: !splash.done

    Shortcut {
        sequence: "Esc"
        enabled: root.visible
        onActivated: root.splash.skip()
    }

    Rectangle {
        anchors.fill: parent
        color: root.background
        opacity: root.splash.layerOpacity

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            cursorShape: root.splash.showAd ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: mouse => {
                if (mouse.button === Qt.LeftButton && root.splash.showAd)
                    root.splash.openLink()
            }
            onWheel: wheel => wheel.accepted = true
        }

        Image {
            anchors.fill: parent
            visible: root.splash.showAd
            asynchronous: true
            fillMode: Image.PreserveAspectFit
            sourceSize: Qt.size(width * Screen.devicePixelRatio, height * Screen.devicePixelRatio)
            source: root.splash.showAd
                    ? "image://korvi/scale/" + encodeURIComponent(root.splash.adImageUrl) : ""
            Accessible.role: Accessible.Graphic
            Accessible.name: qsTr("Advertisement")
        }

        Image {
            anchors.centerIn: parent
            visible: !root.splash.showAd && !root.splash.exitRunning
            height: 80
            fillMode: Image.PreserveAspectFit
            sourceSize.height: 80 * Screen.devicePixelRatio
            source: "qrc:/qt/qml/Korvi/Ui/assets/logo.svg"
            scale: root.splash.logoScale
            Accessible.role: Accessible.Graphic
            Accessible.name: "Velmora"
        }

        Button {
            id: skipButton
            visible: root.splash.showAd
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 16
            anchors.rightMargin: 8
            leftPadding: 16
            rightPadding: 16
            topPadding: 8
            bottomPadding: 8
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: "SKIP"
            contentItem: Text {
                text: "SKIP"
                color: root.foreground
                font.pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                color: root.background
                radius: 16
                border.width: 1
                border.color: root.foreground
            }
            onClicked: root.splash.skip()
        }
    }
}
