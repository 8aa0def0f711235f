#include "conversation_routes.h"

namespace conversation_routes {

std::unique_ptr<PageRoute> thread(chatkit::Channel *channel, const chatkit::Message &parent) {
    // The channel route's page: its scope loads the channel when needed, then shows the thread.
    return std::make_unique<PageRoute>(RouteSettings{QString(), QVariant::fromValue(ChannelPageArgs{channel, parent, {}})},
                                       QUrl(QStringLiteral("qrc:/qt/qml/Korvi/Screens/conversation/ChannelRoutePage.qml")),
                                       QVariantMap{{QLatin1String(kOpensThread), true}});
}

std::unique_ptr<PageRoute> pinnedMessages(chatkit::Channel *channel) {
    return std::make_unique<PageRoute>(RouteSettings{QString(), QVariant::fromValue(ChannelPageArgs{channel, {}, {}})},
                                       QUrl(QStringLiteral("qrc:/qt/qml/Korvi/Screens/pinned/PinnedMessagesScreen.qml")));
}

}  // namespace conversation_routes
