#pragma once
// Pages of a group that the route table does not name: they are pushed from the group's
// info screen and run in the group channel's scope.

#include "page_route.h"

#include <memory>

namespace chatkit {
class Channel;
}

namespace group_routes {

std::unique_ptr<PageRoute> groupSettings(chatkit::Channel *channel);

}  // namespace group_routes
