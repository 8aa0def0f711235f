#pragma once
// How a channel list follows the service's events. The defaults keep the list in the
// service's order of activity: a channel with a new message moves to the top, a channel
// the user was added to (or got a message in while not watching it) comes in at the top,
// deleted, hidden and left channels go. A program overrides single cases.

#include "chatkit/models/event.h"

#include <QCoroTask>

namespace chatkit {

class Channel;
class ChannelListController;

class ChannelListEventHandler {
public:
    virtual ~ChannelListEventHandler() = default;

    virtual void onMessageNew(ChannelListController &list, const Event &event);
    virtual QCoro::Task<> onNotificationMessageNew(ChannelListController &list, Event event);
    virtual QCoro::Task<> onAddedToChannel(ChannelListController &list, Event event);
    virtual void onRemovedFromChannel(ChannelListController &list, const Event &event);
    virtual void onChannelDeleted(ChannelListController &list, const Event &event);
    virtual void onChannelHidden(ChannelListController &list, const Event &event);
    virtual QCoro::Task<> onChannelVisible(ChannelListController &list, Event event);
    // Called for every event before the cases above.
    virtual void onAny(ChannelListController &list, const Event &event) {}
    // Whether a channel that events bring in (loaded by then) joins the list.
    virtual bool takesIn(const Channel &channel) const {
        Q_UNUSED(channel)
        return true;
    }
};

}  // namespace chatkit
