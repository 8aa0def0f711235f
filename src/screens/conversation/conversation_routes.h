#pragma once
// Pages of a conversation that the route table does not name. They are pushed from within
// the conversation and run in the channel's scope: the thread of a message, and the
// channel's pinned messages.

#include "channel_page_args.h"
#include "page_route.h"

#include <memory>

namespace conversation_routes {

// The route page's property that makes "/channel_page" show the thread of its message.
inline constexpr auto kOpensThread = "opensThread";

std::unique_ptr<PageRoute> thread(chatkit::Channel *channel, const chatkit::Message &parent);
std::unique_ptr<PageRoute> pinnedMessages(chatkit::Channel *channel);

}  // namespace conversation_routes
