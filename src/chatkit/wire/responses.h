#pragma once
// Shapes of the service's answers that are more than one record.

#include "chatkit/models/channel_data.h"
#include "chatkit/models/event.h"

#include <optional>

namespace chatkit {

// The error body of a REST answer or of a socket's refusal frame.
struct ApiErrorBody {
    std::optional<int> code;
    QString message;
    int statusCode = 0;
};

struct SearchResult {
    Message message;
    std::optional<ChannelData> channel;  // the message's channel, when the service sent it
};

struct SearchPage {
    QList<SearchResult> results;
    QString next;  // cursor of the following page; empty on the last page
    QString previous;
};

struct ChannelUpdateResult {
    std::optional<ChannelData> channel;
    QList<Member> members;
    std::optional<Message> message;
};

struct UploadResult {
    QString file;  // the uploaded file's address
    QString thumbUrl;
};

// A socket frame: an event, or the refusal that ends a handshake.
struct SocketFrame {
    std::optional<Event> event;
    std::optional<ApiErrorBody> error;
};

}  // namespace chatkit
