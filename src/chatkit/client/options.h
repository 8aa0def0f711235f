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

// Which part of the channel's history a page of messages from a query is, so that the
// state can keep its loaded messages one unbroken run of the history (a window).
struct MessagePage {
    enum class Kind {
        Merge,   // the newest messages, loaded by a list query or a recovery
        Latest,  // the newest messages, asked for by the user: replaces a window elsewhere
        Older,   // the messages just before the oldest loaded one
        Newer,   // the messages just after the newest loaded one
        Around,  // the messages around one message: replaces the window
    };
    Kind kind = Kind::Merge;
    int limit = 0;       // the page size asked for; 0 when the service chose it
    QString aroundId;    // for Around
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
