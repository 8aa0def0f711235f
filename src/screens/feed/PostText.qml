import QtQuick
import QtQuick.Controls

// A post's text. Stands in for the kit's linked text until that view lands.
Label {
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    font.pointSize: 16
    font.weight: Font.Medium
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
