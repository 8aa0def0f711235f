import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Pdf
import Korvi.Ui

// A downloaded file drawn in the space given: a PDF's pages, a picture (fitted; zoom with
// Ctrl+wheel, +, - and 0), a video or a sound (still until played), or text. `failed`
// tells that the file could not be drawn.
Item {
    id: root
    property url localFileUrl
    // "pdf", "image", "video", "audio" or "text"
    property string kind
    property string text
    property bool textCut: false
    property color textColor: Material.foreground
    signal failed(string error)

    Loader {
        id: content
        anchors.fill: parent
        focus: true
        sourceComponent: root.kind === "pdf" ? pdf
                       : root.kind === "image" ? picture
                       : root.kind === "video" || root.kind === "audio" ? media
                       : root.kind === "text" ? plainText : null
    }

    Component {
        id: pdf
        PdfMultiPageView {
            document: PdfDocument {
                source: root.localFileUrl
                onStatusChanged: function() { if (status === PdfDocument.Error) root.failed(error) }
            }
            Accessible.role: Accessible.Document
            Accessible.name: "Document"
        }
    }

    Component {
        id: picture
        Flickable {
            id: flick
            property real zoom: 1
            clip: true
            contentWidth: Math.max(width, width * zoom)
            contentHeight: Math.max(height, height * zoom)
            focus: true
            Accessible.role: Accessible.Graphic
            Accessible.name: "Picture"
            function zoomBy(factor) { zoom = Math.max(1, Math.min(8, zoom * factor)) }
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Plus || event.key === Qt.Key_Equal) flick.zoomBy(1.25)
                else if (event.key === Qt.Key_Minus) flick.zoomBy(0.8)
                else if (event.key === Qt.Key_0) flick.zoom = 1
                else return
                event.accepted = true
            }
            Image {
                width: flick.contentWidth
                height: flick.contentHeight
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                source: root.localFileUrl.toString().length > 0
                        ? "image://korvi/scale/" + encodeURIComponent(root.localFileUrl.toString()) : ""
                sourceSize: Qt.size(width, height)
                onStatusChanged: if (status === Image.Error) root.failed("The picture could not be read")
            }
            WheelHandler {
                acceptedModifiers: Qt.ControlModifier
                onWheel: event => flick.zoomBy(event.angleDelta.y > 0 ? 1.25 : 0.8)
            }
        }
    }

    Component {
        id: media
        MediaVideo {
            source: root.localFileUrl
            audioOnly: root.kind === "audio"
            textColor: root.textColor
            focus: true
            Keys.onReturnPressed: toggle()
            Keys.onSpacePressed: toggle()
            onFailed: error => root.failed(error)
        }
    }

    Component {
        id: plainText
        ScrollView {
            TextArea {
                readOnly: true
                selectByMouse: true
                padding: 16
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.family: "monospace"
                color: root.textColor
                text: root.text + (root.textCut ? "\n…" : "")
                Accessible.role: Accessible.EditableText
                Accessible.name: "File text"
                background: null
            }
        }
    }
}
