#pragma once
// Options of the client's calls. Unset optionals are left out of the request, so the
// service applies its own defaults.

#include "chatkit/core/custom_data.h"

#include <QString>

#include <chrono>
#include <optional>

namespace chatkit {

struct QueryChannelsOptions {
    std::optional<int> limit = 30;  // channels per page (the service allows at most 30)
    int offset = 0;
    bool state = true;    // return messages, members and reads
    bool watch = true;    // follow the channels' events (only with a connected socket)
    bool presence = false;
    std::optional<int> messageLimit;
    std::optional<int> memberLimit;
};

struct QueryUsersOptions {
    std::optional<int> limit;
    std::optional<int> offset;
    bool presence = false;
};

struct PageOptions {
    std::optional<int> limit;
    std::optional<int> offset;
};

// Which messages a channel query returns: the newest `limit`, or a page around a cursor.
struct MessagePagination {
    std::optional<int> limit;
    QString idLt;
    QString idGt;
    QString idAround;
};

struct ChannelQueryOptions {
    bool state = true;
    bool watch = false;
    bool presence = false;
    MessagePagination messages;
    std::optional<PageOptions> members;
    std::optional<PageOptions> watchers;
};

struct SearchOptions {
    std::optional<int> limit;
    std::optional<int> offset;
    Json sort = Json::array();  // [{"field": ..., "direction": 1|-1}]; empty: the service's order
    QString next;               // cursor from the previous page
};

struct BanOptions {
    QString reason;
    std::optional<int> timeoutMinutes;  // none: permanent
};

struct SendMessageOptions {
    bool skipPush = false;
    bool skipEnrichUrl = false;
};

// Resizing of images on the service's CDN.
enum class ImageResize { Clip, Crop, Scale, Fill };
enum class ImageCrop { Center, Top, Bottom, Left, Right };

}  // namespace chatkit
