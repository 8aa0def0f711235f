import QtQuick

// Stand-in for the shared channel avatar until it lands.
UserAvatar {
    property var channel
    name: channel && channel.state ? channel.state.name : ""
    userId: channel ? channel.id : ""
    image: channel && channel.state ? channel.state.image : ""
    showOnlineDot: false
}
