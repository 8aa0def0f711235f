#pragma once
// The arguments of "/channel_page": the channel to show, the message to open it at (or
// none) and a search term to highlight in its messages (or none).

#include "chatkit/client/channel.h"
#include "chatkit/models/message.h"

#include <QMetaType>
#include <QPointer>

#include <optional>

struct ChannelPageArgs {
    QPointer<chatkit::Channel> channel;
    std::optional<chatkit::Message> message;
    std::optional<QString> highlightText;
};
Q_DECLARE_METATYPE(ChannelPageArgs)
