import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The message composer: the quoted message (or the message being edited) above the text
// field, mention suggestions over it, and the send button. Enter sends, Shift+Enter starts
// a new line, Up in an empty field edits the newest own message, Escape drops the quote or
// the edit. The text lives in the kit's input controller (`input`), and so do the
// attachments listed above the field: pasting an image or files adds them there.
FocusScope {
    id: composer

    property var input            // chatkit MessageInputController
    property string editingText   // the text of the message under edit, as sent
    readonly property bool editing: input ? input.editing : false
    property var mentionCandidates: []
    property color fieldColor: Qt.rgba(0.5, 0.5, 0.5, 0.12)
    property alias field: area

    signal sendRequested()
    // The attachment button: the page opens its attachment menu (the field has let go of
    // the focus by then).
    signal attachRequested()
    signal typed()
    signal editLastRequested()
    signal cancelRequested()
    signal mentionQuery(string query)
    signal mentionChosen(string userId, string query)

    readonly property string mentionText: {
        const before = area.text.substring(0, area.cursorPosition)
        const match = before.match(/(^|\s)@(\S*)$/)
        return match ? match[2] : ""
    }
    readonly property bool mentioning: area.activeFocus && /(^|\s)@\S*$/.test(area.text.substring(0, area.cursorPosition))
    onMentioningChanged: if (mentioning) mentionQuery(mentionText)
    onMentionTextChanged: if (mentioning) mentionQuery(mentionText)

    implicitHeight: column.implicitHeight + 12

    Rectangle {
        anchors.fill: parent
        color: Material.backgroundColor
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        spacing: 4

        RowLayout {
            id: quoteBar
            readonly property var quoted: composer.input ? composer.input.quotedMessage : undefined
            visible: !!quoted || composer.editing
            Layout.fillWidth: true
            Layout.leftMargin: 8
            spacing: 8
            Rectangle { width: 3; Layout.fillHeight: true; color: Material.accent }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    text: composer.editing ? "Edit Message" : "Reply to Message"
                    font.pixelSize: 12
                    font.bold: true
                    color: Material.accent
                }
                Label {
                    Layout.fillWidth: true
                    text: composer.editing ? composer.editingText : (quoteBar.quoted ? quoteBar.quoted.text : "")
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 13
                    color: UiPalette.secondaryText(Material.theme)
                }
            }
            ToolButton {
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/close.svg"
                Accessible.name: composer.editing ? "Cancel edit" : "Remove quote"
                onClicked: composer.cancelRequested()
            }
        }

        Flow {
            id: attachmentList
            readonly property var attachments: composer.input ? composer.input.attachments : []
            visible: attachments.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: 8
            spacing: 6
            Repeater {
                model: attachmentList.attachments
                delegate: Rectangle {
                    id: attachmentChip
                    required property var modelData
                    readonly property bool isImage: modelData.type === "image" && modelData.localFilePath.length > 0
                    width: chip.implicitWidth + 8
                    height: 40
                    radius: 8
                    color: composer.fieldColor
                    RowLayout {
                        id: chip
                        anchors.verticalCenter: parent.verticalCenter
                        x: 4
                        spacing: 4
                        Image {
                            visible: attachmentChip.isImage
                            Layout.preferredWidth: 32
                            Layout.preferredHeight: 32
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            sourceSize: Qt.size(64, 64)
                            source: attachmentChip.isImage ? "file:" + (modelData.localFilePath.startsWith("/") ? "//" : "///") + modelData.localFilePath : ""
                        }
                        Label {
                            Layout.maximumWidth: 180
                            text: modelData.title
                            elide: Text.ElideMiddle
                            font.pixelSize: 13
                        }
                        ToolButton {
                            implicitWidth: 32
                            implicitHeight: 32
                            icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/close.svg"
                            icon.width: 16
                            icon.height: 16
                            Accessible.name: "Remove " + modelData.title
                            onClicked: composer.input.removeAttachment(modelData.id)
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            RoundButton {
                objectName: "attachButton"
                flat: true
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/attach.svg"
                icon.color: Material.accent
                Accessible.name: "Add attachment"
                Accessible.role: Accessible.Button
                onClicked: {
                    area.focus = false
                    composer.attachRequested()
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(150, Math.max(40, area.implicitHeight))
                radius: 20
                color: composer.fieldColor

                ScrollView {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    TextArea {
                        id: area
                        focus: true
                        placeholderText: "Write a message"
                        wrapMode: TextEdit.Wrap
                        background: null
                        Accessible.name: "Message"
                        Accessible.role: Accessible.EditableText
                        text: composer.input ? composer.input.text : ""
                        onTextChanged: {
                            if (composer.input && composer.input.text !== text) {
                                composer.input.text = text
                                composer.typed()
                            }
                        }
                        Keys.onPressed: event => {
                            // An image or files on the clipboard become attachments; text pastes as text.
                            if (event.matches(StandardKey.Paste) && composer.input && composer.input.pasteFromClipboard()) {
                                event.accepted = true
                                return
                            }
                            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                                if (event.modifiers & Qt.ShiftModifier || area.inputMethodComposing)
                                    return
                                event.accepted = true
                                if (composer.mentioning && composer.mentionCandidates.length > 0)
                                    composer.mentionChosen(composer.mentionCandidates[0].id, composer.mentionText)
                                else
                                    composer.sendRequested()
                            } else if (event.key === Qt.Key_Up && area.text.length === 0) {
                                event.accepted = true
                                composer.editLastRequested()
                            } else if (event.key === Qt.Key_Escape && (quoteBar.visible)) {
                                event.accepted = true
                                composer.cancelRequested()
                            }
                        }
                    }
                }
            }

            RoundButton {
                objectName: "sendButton"
                enabled: area.text.trim().length > 0 || (composer.input && composer.input.canSend)
                icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/" + (composer.editing ? "check" : "send") + ".svg"
                icon.color: enabled ? Material.accent : UiPalette.secondaryText(Material.theme)
                flat: true
                Accessible.name: composer.editing ? "Save" : "Send"
                onClicked: composer.sendRequested()
            }
        }
    }

    Popup {
        id: mentions
        objectName: "mentionList"
        y: -height - 4
        x: 8
        width: Math.min(320, composer.width - 16)
        height: Math.min(240, mentionList.contentHeight + 8)
        visible: composer.mentioning && composer.mentionCandidates.length > 0
        closePolicy: Popup.NoAutoClose
        padding: 4
        ListView {
            id: mentionList
            anchors.fill: parent
            clip: true
            model: composer.mentionCandidates
            Accessible.role: Accessible.List
            Accessible.name: "Mention suggestions"
            delegate: ItemDelegate {
                required property var modelData
                width: mentionList.width
                text: modelData.name
                Accessible.name: modelData.name
                onClicked: composer.mentionChosen(modelData.id, composer.mentionText)
            }
        }
    }
}
