import QtQuick
import Korvi.Ui

// The rows of one list whose action panes open one at a time (see SwipeActionRow).
QtObject {
    property Item openRow: null
    function closeAll() {
        if (openRow)
            openRow.swipe.close()
        openRow = null
    }
}
