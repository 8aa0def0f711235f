#pragma once
// What the signed-in user may do in a channel, from the service's own-capability list.
// In a customer-service channel only staff hold any right, whatever the list says.

namespace chatkit {
class Channel;
}

struct ChannelRights {
    bool mayManageMembers = false;  // add, remove and ban members
    bool mayUpdateChannel = false;  // change the channel's name, picture and settings

    bool operator==(const ChannelRights &) const = default;
};

ChannelRights channelRights(const chatkit::Channel &channel);
