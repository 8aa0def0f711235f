/*
 * Supplies ChannelListEventHandler's default reactions to service events. A new message that shows
 * in the channel moves its channel to the top. A notification message, being added to a channel,
 * or a channel becoming visible goes through bringIn, which loads the channel and inserts it at
 * row 0. A removal, deletion or hiding drops the channel by cid.
 */
#include "chatkit/controllers/channel_list_event_handler.h"

#include "chatkit/client/channel.h"
#include "chatkit/controllers/channel_list_controller.h"

#include <QPointer>

namespace chatkit {

namespace {
// Loads a channel the list does not hold yet and puts it at the top, when the handler
// takes it in.
QCoro::Task<> bringIn(const ChannelListEventHandler &handler, ChannelListController &list, const Event &event) {
    // A channel that is already listed needs no loading, so it only moves up.
    if (list.indexOf(event.cid) >= 0) {
        list.moveToTop(event.cid);
        co_return;
    }
    ChatClient *client = list.client();
    // Both type and id are needed to obtain the channel from the client; without them nothing is
    // loaded.
    if (!client || event.channelType.isEmpty() || event.channelId.isEmpty())
        co_return;
    // The guard turns null if the list is destroyed while watch() is awaited. The list is checked
    // again because another event may have inserted the channel during the wait. takesIn sees the
    // channel only once it is loaded.
    QPointer<ChannelListController> guard(&list);
    Channel *channel = client->channel(event.channelType, event.channelId);
    co_await channel->watch();
    if (guard && guard->indexOf(event.cid) < 0 && handler.takesIn(*channel))
        guard->insertChannel(channel, 0);
}
}  // namespace

void ChannelListEventHandler::onMessageNew(ChannelListController &list, const Event &event) {
    // Messages that do not show in the channel, and silent ones, leave the order unchanged.
    if (!event.message || !event.message->showsInChannel() || event.message->silent)
        return;
    list.moveToTop(event.cid);
}

// The event is taken by value because the coroutine suspends, and a reference could dangle across
// the await.
QCoro::Task<> ChannelListEventHandler::onNotificationMessageNew(ChannelListController &list, Event event) {
    co_await bringIn(*this, list, event);
}

QCoro::Task<> ChannelListEventHandler::onAddedToChannel(ChannelListController &list, Event event) {
    co_await bringIn(*this, list, event);
}

void ChannelListEventHandler::onRemovedFromChannel(ChannelListController &list, const Event &event) {
    list.removeChannel(event.cid);
}

void ChannelListEventHandler::onChannelDeleted(ChannelListController &list, const Event &event) {
    list.removeChannel(event.cid);
}

void ChannelListEventHandler::onChannelHidden(ChannelListController &list, const Event &event) {
    list.removeChannel(event.cid);
}

QCoro::Task<> ChannelListEventHandler::onChannelVisible(ChannelListController &list, Event event) {
    co_await bringIn(*this, list, event);
}

}  // namespace chatkit
