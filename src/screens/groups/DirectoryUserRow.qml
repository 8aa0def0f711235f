import QtQuick
import Korvi.App
import Korvi.Ui

// A row of the service's user list (a UserListController delegate): "name<email>", the
// presence line, and the chosen mark.
UserRow {
    id: row
    required property var model
    property bool withEmail: true

    width: ListView.view ? ListView.view.width : implicitWidth
    userId: model.userId
    title: withEmail ? ChatText.nameWithEmail(model.name, model.extraData) : model.name
    image: model.image
    online: model.online
    subtitle: presence.text

    PresenceLine {
        id: presence
        online: row.model.online
        lastActive: row.model.user.lastActive
    }
}
