/*
 * Builds the group settings page route: an unnamed route whose argument carries only the channel,
 * loading the settings screen's QML.
 */
#include "group_routes.h"

#include "channel_page_args.h"

namespace group_routes {

std::unique_ptr<PageRoute> groupSettings(chatkit::Channel *channel) {
    return std::make_unique<PageRoute>(RouteSettings{QString(), QVariant::fromValue(ChannelPageArgs{channel, {}, {}})},
                                       QUrl(QStringLiteral("qrc:/qt/qml/Korvi/Screens/groups/GroupSettingsScreen.qml")));
}

}  // namespace group_routes
