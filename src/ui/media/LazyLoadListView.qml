import QtQuick

// A list that reports how far its view is from the end of its content whenever that
// changes (scrolled, content grown, resized), so that its owner can load the next page
// when near the end.
ListView {
    id: list
    signal scrolledTo(real distanceToEnd)

    function report() { scrolledTo(contentHeight - contentY - height + originY) }
    onContentYChanged: report()
    onContentHeightChanged: report()
    onHeightChanged: report()
}
