pragma Singleton
import QtQuick
import QtQuick.Controls.Material

// Colours shared by the views, for either theme.
QtObject {
    // Dates, hints and previews: 4.5:1 or better on the page and row colours.
    function secondaryText(theme) {
        return theme === Material.Dark ? "#B0B3B8" : "#5F6368"
    }
    // The accent as text on a dark surface (dialog buttons): the brand colour is too dark
    // there, a lighter shade of it reads.
    function accentText(theme, accent) {
        return theme === Material.Dark ? Qt.lighter(accent, 1.7) : accent
    }
}
