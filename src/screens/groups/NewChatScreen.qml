import QtQuick
import QtQuick.Controls

Page {
    property var route
}
