#pragma once
// Opening a channel from a list: a handle that follows the channel from the service, and
// the routes of the channel page, the join page and the info screens.

#include <QList>
#include <QString>

#include <optional>

#include "chatkit/models/message.h"

class Navigator;
namespace chatkit {
class Channel;
}

// The client's handle of the channel (with its custom data, so that a channel known only
// here is created when watched), watched without waiting.
chatkit::Channel *watchedHandle(chatkit::Channel &channel);

// "/channel_page" for the channel, optionally at a message with a highlighted text.
void openChannelPage(Navigator &navigator, chatkit::Channel *channel,
                     const std::optional<chatkit::Message> &message = std::nullopt, const QString &highlight = {},
                     const QString &removeUntil = {});
void openJoinGroupPage(Navigator &navigator, chatkit::Channel *channel);
// "/chat_info_screen" for the other member of a distinct one-to-one channel, else
// "/group_info_screen".
void openChannelInfo(Navigator &navigator, chatkit::Channel *channel);

// The list with the member's customer-service channel first: the first such channel of
// the list, else `helpChannel`, followed by every channel that is not a customer-service
// channel (a second one is dropped). None when that changes nothing.
std::optional<QList<chatkit::Channel *>> withCustomerServiceFirst(const QList<chatkit::Channel *> &channels,
                                                                  chatkit::Channel *helpChannel = nullptr);
