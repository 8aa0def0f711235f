import QtQuick
import Korvi.Ui
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// One message of a conversation: the day divider above the first message of a day, the
// author line, a quoted message, the text, attachments, reactions, the thread count and
// the footer (time, edited mark, sending state). What to show comes from the model's
// roles; taps are reported to the list (MessageListView).
FocusScope {
    id: view

    // Roles of the page's message model.
    required property int index
    required property string messageId
    required property string displayText
    required property string text
    required property string type
    required property var user
    required property string userId
    required property bool isOwn
    required property var attachments
    required property var quotedMessage
    required property int replyCount
    required property bool deleted
    required property bool pinned
    required property var reactionCounts
    required property string sendState
    required property bool edited
    required property bool bold
    required property bool dimmed
    required property string authorLine
    required property bool authorShadowed
    required property bool onlyVisibleToYou
    required property bool opened
    required property bool startsDay
    required property bool firstUnread
    required property date day
    required property bool groupedWithPrevious
    required property string time
    required property var extraData

    property var list: ListView.view
    readonly property real bubbleMaxWidth: (list ? list.width : 400) * 0.89
    readonly property color ownColor: list ? list.ownMessageColor : "#DCEBFF"
    readonly property color othersColor: list ? list.othersMessageColor : "#F1F1F1"
    readonly property color textColor: list ? list.messageTextColor : "black"
    readonly property bool failed: sendState === "failed"
    readonly property bool sending: sendState === "sending"
    // The page's pool of voice players, shared by every note of the list.
    readonly property var voicePlayers: list ? list.voicePlayers : null
    readonly property bool system: type === "system" || type === "error"
    // The page's attachment states (ChannelAttachmentsState), when the list has them.
    readonly property var attachmentStates: list ? list.attachmentStates : null
    readonly property string authorName: user ? user.displayName : ""
    // Attachments as {attachment, index}: the images (not link previews), and the rest.
    readonly property var attachmentGroups: {
        const groups = {images: [], others: []}
        const all = attachments || []
        for (let i = 0; i < all.length; ++i) {
            const a = all[i]
            const group = a.type === "image" && !a.ogScrapeUrl && !a.titleLink ? groups.images : groups.others
            group.push({attachment: a, index: i})
        }
        return groups
    }
    readonly property var imageEntries: attachmentGroups.images
    readonly property var otherEntries: attachmentGroups.others
    function tileOf(entry) {
        return attachmentStates ? attachmentStates.tile(messageId, entry.index, entry.attachment, sendState) : null
    }
    function openMedia(position) { if (list) list.mediaRequested(messageId, position) }

    width: list ? list.width : 400
    height: column.implicitHeight
    activeFocusOnTab: true

    Accessible.role: Accessible.ListItem
    Accessible.name: (authorLine.length > 0 ? authorLine + ": " : "") + (deleted ? "Message deleted" : text)
    Accessible.description: [time, edited ? "edited" : "", pinned ? "pinned" : "", failed ? "failed" : "", sending ? "sending" : "",
                             replyCount > 0 ? replyCount + " replies" : ""].filter(s => s.length > 0).join(", ")

    function openMenu() { if (list) list.menuRequested(view.messageId, view) }
    Keys.onMenuPressed: openMenu()
    Keys.onReturnPressed: openMenu()

    Column {
        id: column
        width: parent.width

        KorviDateDivider {
            visible: view.startsDay
            width: parent.width
            height: visible ? implicitHeight : 0
            day: view.day
        }

        // Where the reader's unread messages began when the channel was opened.
        Item {
            visible: view.firstUnread
            width: parent.width
            height: visible ? unreadLabel.implicitHeight + 12 : 0
            Accessible.role: Accessible.Separator
            Accessible.name: unreadLabel.text
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 1
                color: Material.accent
                opacity: 0.6
            }
            Label {
                id: unreadLabel
                anchors.centerIn: parent
                text: "Unread messages"
                font.pixelSize: 12
                font.bold: true
                color: view.list ? view.list.authorColor : Material.accent
                leftPadding: 10
                rightPadding: 10
                background: Rectangle { color: view.list ? view.list.pageColor : Material.backgroundColor; radius: height / 2 }
            }
        }

        Item { width: 1; height: view.groupedWithPrevious && !view.firstUnread ? 2 : 8 }

        Label {
            visible: view.system
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: view.text
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: view.type === "error" ? "#EB5757" : UiPalette.secondaryText(Material.theme)
            padding: 6
        }

        Item {
            id: row
            visible: !view.system
            width: parent.width
            height: bubble.height

            // A right click anywhere on the row, or a long press, opens the message's menu.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onClicked: view.openMenu()
                onPressAndHold: view.openMenu()
            }

            Rectangle {
                id: flash
                anchors.fill: parent
                color: Material.accent
                opacity: 0
                SequentialAnimation on opacity {
                    running: view.opened
                    NumberAnimation { to: 0.25; duration: 200 }
                    PauseAnimation { duration: 1200 }
                    NumberAnimation { to: 0; duration: 600 }
                }
            }

            Rectangle {
                id: bubble
                x: view.isOwn ? parent.width - width - 12 : 12
                width: Math.min(view.bubbleMaxWidth, Math.max(content.implicitWidth, 60) + 24)
                height: content.implicitHeight + 16
                radius: 12
                // Shadowed messages are faded for moderators: the background to 20 %.
                readonly property color fill: view.isOwn ? view.ownColor : view.othersColor
                color: Qt.rgba(fill.r, fill.g, fill.b, view.dimmed ? 0.2 : 1)
                border.width: view.activeFocus ? 2 : 0
                border.color: Material.accent

                ColumnLayout {
                    id: content
                    x: 12
                    y: 8
                    width: bubble.width - 24
                    spacing: 4

                    RowLayout {
                        visible: !view.isOwn && !view.groupedWithPrevious && view.authorLine.length > 0
                        spacing: 4
                        Icon {
                            visible: view.authorShadowed
                            name: "Icon_mute"
                            size: authorLabel.font.pixelSize + 2
                            color: UiPalette.secondaryText(Material.theme)
                            Accessible.name: "Shadowed"
                        }
                        Label {
                            id: authorLabel
                            Layout.maximumWidth: view.bubbleMaxWidth - 40
                            text: view.authorLine
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 13
                            font.bold: true
                            color: view.list ? view.list.authorColor : Material.accent
                            opacity: view.dimmed ? 0.5 : 1
                        }
                    }

                    Rectangle {
                        visible: !!view.quotedMessage && !view.deleted
                        Layout.fillWidth: true
                        implicitHeight: quoted.implicitHeight + 8
                        implicitWidth: quoted.implicitWidth + 16
                        radius: 6
                        color: Qt.rgba(0.5, 0.5, 0.5, 0.15)
                        Rectangle { width: 3; height: parent.height; color: Material.accent; radius: 1 }
                        Label {
                            id: quoted
                            x: 10
                            y: 4
                            width: Math.min(implicitWidth, view.bubbleMaxWidth - 48)
                            text: view.quotedMessage ? view.quotedMessage.text : ""
                            elide: Text.ElideRight
                            maximumLineCount: 2
                            wrapMode: Text.WordWrap
                            font.pixelSize: 13
                            color: view.textColor
                            opacity: 0.75
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            Accessible.role: Accessible.Button
                            Accessible.name: "Quoted message"
                            onClicked: if (view.list && view.quotedMessage) view.list.jumpTo(view.quotedMessage.id)
                        }
                    }

                    Text {
                        id: body
                        Layout.maximumWidth: view.bubbleMaxWidth - 24
                        visible: !view.deleted && view.text.length > 0
                        text: view.displayText
                        textFormat: Text.RichText
                        wrapMode: Text.Wrap
                        font.pixelSize: 15
                        font.weight: view.bold ? 700 : Font.Normal
                        color: view.textColor
                        opacity: view.dimmed ? 0.5 : 1
                        linkColor: Material.accent
                        onLinkActivated: link => { if (view.list) view.list.linkActivated(link) }
                        HoverHandler { cursorShape: body.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor }
                    }
                    Label {
                        visible: view.deleted
                        text: "This message was deleted."
                        font.italic: true
                        color: UiPalette.secondaryText(Material.theme)
                    }

                    // The images together (one alone, or a group), then the other
                    // attachments in their order.
                    Loader {
                        active: !view.deleted && view.imageEntries.length > 0
                        visible: active
                        sourceComponent: view.imageEntries.length === 1 ? singleImage : imageGroup
                    }
                    Repeater {
                        model: view.deleted ? [] : view.otherEntries
                        delegate: Loader {
                            required property var modelData
                            readonly property var attachment: modelData.attachment
                            readonly property int attachmentIndex: modelData.index
                            sourceComponent: attachment.type === "voicenote" ? voiceAttachment
                                           : (attachment.ogScrapeUrl || attachment.titleLink) ? linkPreview : fileAttachment
                        }
                    }

                    Flow {
                        visible: Object.keys(view.reactionCounts || {}).length > 0
                        Layout.maximumWidth: view.bubbleMaxWidth - 24
                        spacing: 4
                        Repeater {
                            model: Object.keys(view.reactionCounts || {})
                            delegate: Label {
                                required property string modelData
                                readonly property var emoji: ({like: "👍", love: "❤️", haha: "😂", wow: "😮", sad: "😔"})
                                text: (emoji[modelData] || modelData) + " " + view.reactionCounts[modelData]
                                font.pixelSize: 12
                                padding: 3
                                leftPadding: 6
                                rightPadding: 6
                                background: Rectangle { radius: 10; color: Qt.rgba(0.5, 0.5, 0.5, 0.18) }
                                Accessible.name: modelData + " " + view.reactionCounts[modelData]
                            }
                        }
                    }

                    RowLayout {
                        spacing: 6
                        Label {
                            text: view.time
                            font.pixelSize: 11
                            color: UiPalette.secondaryText(Material.theme)
                        }
                        Label {
                            visible: view.edited
                            text: "Edited"
                            font.pixelSize: 11
                            color: UiPalette.secondaryText(Material.theme)
                        }
                        Icon {
                            visible: view.pinned
                            name: "pin"
                            size: 12
                            color: UiPalette.secondaryText(Material.theme)
                        }
                        Icon {
                            visible: view.isOwn && (view.sending || view.failed)
                            name: view.failed ? "error" : "hourglass"
                            size: 12
                            color: view.failed ? "#EB5757" : UiPalette.secondaryText(Material.theme)
                        }
                        Button {
                            visible: view.failed && view.isOwn
                            text: "Retry"
                            flat: true
                            font.pixelSize: 11
                            padding: 0
                            implicitHeight: 24
                            Accessible.name: "Retry"
                            onClicked: if (view.list) view.list.retryRequested(view.messageId)
                        }
                    }

                    Label {
                        visible: view.replyCount > 0
                        text: view.replyCount === 1 ? "1 Thread Reply" : view.replyCount + " Thread Replies"
                        font.pixelSize: 12
                        font.bold: true
                        color: Material.accent
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: if (view.list) view.list.threadRequested(view.messageId)
                        }
                    }
                }
            }
        }

        RowLayout {
            visible: view.onlyVisibleToYou
            x: view.isOwn ? parent.width - width - 16 : 16
            spacing: 4
            Icon { name: "eye"; size: 14; color: UiPalette.secondaryText(Material.theme) }
            Label {
                text: "Only visible to you"
                font.pixelSize: 11
                color: UiPalette.secondaryText(Material.theme)
            }
        }
    }

    Component {
        id: voiceAttachment
        // Without an address yet (still uploading) it shows its loading marker.
        AudioPlayerMessage { pool: view.voicePlayers; url: attachment.assetUrl || "" }
    }
    Component {
        id: singleImage
        SingleImageAttachment {
            attachments: view.attachmentStates
            attachment: view.imageEntries[0].attachment
            tile: view.tileOf(view.imageEntries[0])
            authorName: view.authorName
            onClicked: view.openMedia(0)
        }
    }
    Component {
        id: imageGroup
        ImageGroupAttachment {
            attachments: view.attachmentStates
            images: view.imageEntries.map(entry => ({attachment: entry.attachment, index: entry.index, tile: view.tileOf(entry)}))
            authorName: view.authorName
            side: Math.min(200, view.bubbleMaxWidth - 24)
            onOpened: position => view.openMedia(position)
        }
    }
    Component {
        id: linkPreview
        // A link's preview: its image, title and text as the service read them from the
        // page (plain text: nothing from the page is rendered as markup). A tap opens the
        // link through the page, which refuses schemes other than web and mail.
        AbstractButton {
            id: preview
            readonly property string link: attachment.titleLink || attachment.ogScrapeUrl
            // Only pictures from the web: a page's data never points the view at local files.
            readonly property string image: {
                const url = attachment.imageUrl || attachment.thumbUrl || ""
                return /^https?:/i.test(url) ? url : ""
            }
            implicitWidth: Math.min(320, view.bubbleMaxWidth - 24)
            implicitHeight: previewColumn.implicitHeight + 12
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Link
            Accessible.name: "Link preview: " + (attachment.title || link)
            Accessible.description: attachment.text || ""
            onClicked: if (view.list) view.list.linkActivated(link)
            background: Rectangle {
                radius: 8
                color: Qt.rgba(0.5, 0.5, 0.5, 0.12)
                border.width: preview.activeFocus ? 2 : 0
                border.color: Material.accent
                Rectangle { width: 3; height: parent.height; radius: 1; color: Material.accent }
            }
            contentItem: Column {
                id: previewColumn
                leftPadding: 10
                rightPadding: 6
                topPadding: 6
                spacing: 4
                readonly property real innerWidth: preview.implicitWidth - leftPadding - rightPadding
                Image {
                    visible: preview.image.length > 0 && status !== Image.Error
                    width: previewColumn.innerWidth
                    height: visible ? width * 0.5 : 0
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    source: preview.image
                    sourceSize: Qt.size(width * Screen.devicePixelRatio, height * Screen.devicePixelRatio)
                }
                Label {
                    visible: text.length > 0
                    width: previewColumn.innerWidth
                    text: attachment.title || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    font.bold: true
                    color: view.list ? view.list.authorColor : Material.accent
                }
                Label {
                    visible: text.length > 0
                    width: previewColumn.innerWidth
                    text: attachment.text || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: view.textColor
                }
                Label {
                    width: previewColumn.innerWidth
                    text: preview.link
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.pixelSize: 11
                    color: (Material.theme === Material.Dark ? "#B0B3B8" : "#5F6368")
                }
            }
        }
    }
    Component {
        id: fileAttachment
        KorviFileAttachment {
            tile: view.attachmentStates ? view.attachmentStates.tile(view.messageId, attachmentIndex, attachment, view.sendState) : null
            fallbackTitle: attachment.title || attachment.fallback || "File"
            maxWidth: view.bubbleMaxWidth - 24
        }
    }
}
