import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvi.App
import Korvi.Ui

// The window's content, as layers from bottom to top: the application (once the start-up
// tasks allow it), the loading view, and the watermark over every page and popup.
ApplicationWindow {
    id: window

    required property MyAppState shell

    width: 1100
    height: 760
    minimumWidth: 420
    minimumHeight: 520
    visible: true
    title: "Velmora"

    Material.theme: AppTheme.dark ? Material.Dark : Material.Light
    Material.accent: AppTheme.accent
    Material.primary: AppTheme.barBackground
    color: AppTheme.appBackground

    Item {
        id: application
        anchors.fill: parent
        visible: window.shell.appVisible

        NavigatorView {
            anchors.fill: parent
            navigator: window.shell.navigator
        }
    }

    // In the Popup overlay, above every popup, so menus, dialogs and sheets carry it too;
    // it takes no pointer input, so every click reaches what lies under it.
    Watermark {
        parent: Overlay.overlay
        anchors.fill: parent
        z: 1000000
        visible: application.visible
        text: window.shell.currentUserId
        color: AppTheme.watermarkColor
        fontSize: 14
        cellWidth: 150
        cellHeight: 150
    }

    DialogHost {
        anchors.fill: parent
        z: 999
        dialogs: window.shell.dialogs
    }

    // Above the watermark: the splash, and over it the start-up task lines. The loading
    // view's own background only shows once the splash has gone.
    SplashView {
        parent: Overlay.overlay
        anchors.fill: parent
        z: 1000001
        splash: window.shell.splash
    }

    LoadingView {
        parent: Overlay.overlay
        anchors.fill: parent
        z: 1000002
        visible: window.shell.loadingVisible
        tasks: window.shell.tasks
        color: window.shell.splash.done ? AppTheme.appBackground : "transparent"
    }

    // The splash leaves after the first frame drawn once the connection task has finished.
    Connections {
        target: window
        enabled: window.shell.connectionDone && !window.shell.splash.exitRunning && !window.shell.splash.done
        function onFrameSwapped() {
            window.shell.splash.forwardAnimations()
        }
    }

    StoreNotice {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 16
        z: 1001
        text: window.shell.storeNotice
    }
}
