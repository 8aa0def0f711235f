import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvi.App
import Korvi.Ui
import Korvi.Screens

// A public group's "Pro Channel" switch and, while it is on, its join link edited in
// place. Nothing for a group that is not public.
ColumnLayout {
    id: panel
    property alias channel: link.channel
    property alias route: link.route
    // The group is public: only then is there anything to show.
    readonly property bool shownForChannel: link.shown
    visible: shownForChannel
    spacing: 0

    JoinLinkConfigState {
        id: link
        onFocusReleased: field.focus = false
    }

    SwitchTile {
        Layout.fillWidth: true
        iconName: "star"
        iconColor: AppTheme.secondaryTextColor
        text: "Pro Channel"
        bold: false
        checked: link.proChannel
        busy: link.saving
        onToggled: (checked) => link.setProChannel(checked)
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 8
        visible: link.proChannel
        TextField {
            id: field
            Layout.fillWidth: true
            placeholderText: "Apply for join group link"
            text: link.editor
            enabled: !link.saving
            Accessible.role: Accessible.EditableText
            Accessible.name: "Apply for join group link"
            onTextEdited: link.editor = text
            onAccepted: link.save()
        }
        ToolButton {
            visible: link.differs
            enabled: !link.saving
            icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/close.svg"
            Accessible.role: Accessible.Button
            Accessible.name: "Discard join link"
            onClicked: link.revert()
        }
        ToolButton {
            visible: link.differs
            enabled: !link.saving
            icon.source: "qrc:/qt/qml/Korvi/Ui/assets/icons/check.svg"
            Accessible.role: Accessible.Button
            Accessible.name: "Save join link"
            onClicked: link.save()
        }
    }
}
