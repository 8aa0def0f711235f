import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// A file attachment full screen: its download's progress (moving while the size is
// unknown), then the file drawn by CachedFilePreviewWdiget, "No preview" with Open for a
// file it cannot draw, or the failure with Retry. Escape closes.
Page {
    id: page
    property PageRoute route
    property var attachment

    FullScreenMediaState {
        id: preview
        route: page.route
        Component.onCompleted: if (page.attachment) attachment = page.attachment
    }

    readonly property string kindName: {
        switch (preview.previewKind) {
        case FullScreenMediaState.Pdf: return "pdf"
        case FullScreenMediaState.Image: return "image"
        case FullScreenMediaState.Video: return "video"
        case FullScreenMediaState.Audio: return "audio"
        case FullScreenMediaState.Text: return "text"
        default: return ""
        }
    }
    readonly property bool ready: preview.status === FullScreenMediaState.Ready

    background: Rectangle { color: AppTheme.appBackground }
    focus: true
    Keys.onEscapePressed: page.route.navigator.pop()

    header: ToolBar {
        implicitHeight: 56
        Material.background: AppTheme.barBackground
        RowLayout {
            anchors.fill: parent
            anchors.rightMargin: 12
            ToolButton {
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/close.svg"
                icon.color: AppTheme.textColor
                icon.width: 24
                icon.height: 24
                Accessible.name: "Close"
                onClicked: page.route.navigator.pop()
            }
            Label {
                Layout.fillWidth: true
                text: preview.title
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideMiddle
                font.pixelSize: 16
                color: AppTheme.textColor
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            ToolButton {
                visible: page.ready
                text: "Open"
                Accessible.name: "Open " + preview.title
                onClicked: preview.openExternally()
            }
        }
    }

    ProgressBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: preview.status === FullScreenMediaState.Downloading
        indeterminate: !preview.progressKnown
        value: preview.downloadProgress
        Accessible.name: "Downloading " + preview.title
    }

    CachedFilePreviewWdiget {
        anchors.fill: parent
        visible: page.ready && page.kindName.length > 0
        focus: visible
        localFileUrl: page.ready ? preview.localFileUrl : ""
        kind: page.ready ? page.kindName : ""
        text: preview.text
        textCut: preview.textCut
        textColor: AppTheme.textColor
        onFailed: error => preview.previewFailed(error)
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: preview.status === FullScreenMediaState.Failed || (page.ready && page.kindName.length === 0)
        spacing: 12
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: preview.status === FullScreenMediaState.Failed ? "error" : "files"
            size: 96
            color: AppTheme.secondaryTextColor
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: preview.status === FullScreenMediaState.Failed ? preview.errorText : "No preview"
            color: AppTheme.textColor
            font.pixelSize: 16
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            text: preview.status === FullScreenMediaState.Failed ? "Retry" : "Open"
            highlighted: true
            Accessible.name: text
            onClicked: preview.status === FullScreenMediaState.Failed ? preview.retry() : preview.openExternally()
        }
    }
}
