import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvi.Ui

// A post's text with its web and e-mail addresses as links (no underline). A link opens
// with the system's handler; when that fails, `launchFailed` carries the message to show
// ("Could not launch " and the link). The text is made in C++ (LinkifiedTextFormat),
// escaped, so no service text is ever read as markup.
Label {
    id: root
    property string source
    property color linkColor: Material.accent
    signal launchFailed(string message)

    text: LinkifiedTextFormat.toRichText(source, linkColor)
    textFormat: Text.RichText
    wrapMode: Text.Wrap
    font.pixelSize: 16
    font.weight: Font.Medium

    Accessible.role: Accessible.StaticText
    Accessible.name: source

    onLinkActivated: link => {
        const failure = LinkifiedTextFormat.open(link)
        if (failure.length > 0)
            root.launchFailed(failure)
    }

    HoverHandler {
        cursorShape: root.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
