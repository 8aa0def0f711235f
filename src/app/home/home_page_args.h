#pragma once
// The arguments of "/home": the signed-in member's chat client, the feed client (or
// none) and whether the member signed up a moment ago (none counts as no).

#include <QMetaType>
#include <QPointer>

#include <optional>

#include "chat/korvi_chat_client.h"
#include "feed/korvi_feed_client.h"

struct HomePageArgs {
    QPointer<KorviChatClient> chatClient;
    QPointer<KorviFeedClient> feedClient;
    std::optional<bool> freshSignUp;
};
Q_DECLARE_METATYPE(HomePageArgs)
