/*
 * Helpers the channel tabs share for opening channels. One gives a watched client handle. Others
 * push the channel, join and info routes with their typed arguments. The last builds the
 * customer-service-first order that both lists apply. Navigation helpers take the navigator by
 * reference, so callers check it for null first.
 */
#include "channel_navigation.h"

#include "channel_page_args.h"
#include "chat_info_args.h"
#include "join_group_page_args.h"
#include "navigator.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"
#include "util/channel_kinds.h"

#include "error_reporter.h"

#include <QVariantMap>

using namespace chatkit;

Channel *watchedHandle(Channel &channel) {
    ChatClient *client = channel.client();
    // Asking the client by type, id and extra data returns the client's own handle. The watch runs
    // detached, so opening a page never waits for it.
    Channel *handle = client->channel(channel.type(), channel.id(), channel.extraData());
    platform::runDetached(handle->watch());
    return handle;
}

void openChannelPage(Navigator &navigator, Channel *channel, const std::optional<Message> &message,
                     const QString &highlight, const QString &removeUntil) {
    ChannelPageArgs args{channel, message, std::nullopt};
    // highlightText stays nullopt for an empty text.
    if (!highlight.isEmpty())
        args.highlightText = highlight;
    // A non-empty removeUntil switches to pushNamedAndRemoveUntil with that route name.
    if (removeUntil.isEmpty())
        navigator.pushNamed(QStringLiteral("/channel_page"), QVariant::fromValue(args));
    else
        navigator.pushNamedAndRemoveUntil(QStringLiteral("/channel_page"), QVariant::fromValue(args), removeUntil);
}

void openJoinGroupPage(Navigator &navigator, Channel *channel) {
    navigator.pushNamed(QStringLiteral("/join_group"), QVariant::fromValue(JoinGroupPageArgs{channel}));
}

void openChannelInfo(Navigator &navigator, Channel *channel) {
    const ChannelState *state = channel->state();
    const QString me = channel->client()->currentUserId();
    // Only a distinct two-member channel counts as one-to-one; the info screen is pushed for the
    // first member whose id is not the current user's.
    if (state && state->members().size() == 2 && state->isDistinct()) {
        for (const Member &member : state->members()) {
            if (member.id() == me)
                continue;
            // A member without a user record still gets a User carrying its member id.
            User other = member.user ? *member.user : User{};
            other.id = member.id();
            navigator.pushNamed(QStringLiteral("/chat_info_screen"), QVariant::fromValue(ChatInfoArgs{channel, other}));
            return;
        }
    }
    // Reached for groups, and also when no member of a two-member channel differs from the current
    // user.
    navigator.pushNamed(QStringLiteral("/group_info_screen"), QVariant::fromValue(ChannelPageArgs{channel, {}, {}}));
}

std::optional<QList<Channel *>> withCustomerServiceFirst(const QList<Channel *> &channels, Channel *helpChannel) {
    Channel *first = nullptr;
    QList<Channel *> rest;
    for (Channel *c : channels) {
        // Null entries are dropped from the result.
        if (!c)
            continue;
        if (isCustomerService(*c)) {
            // Only the first customer-service channel is kept; any later one is dropped.
            if (!first)
                first = c;
        } else {
            rest << c;
        }
    }
    if (!first)
        first = helpChannel;
    if (!first)
        return std::nullopt;
    rest.prepend(first);
    // [cs, a, b] rebuilds to [cs, a, b], equal to the input, so nullopt is returned. [a, cs, b]
    // becomes [cs, a, b].
    if (rest == channels)
        return std::nullopt;
    return rest;
}
