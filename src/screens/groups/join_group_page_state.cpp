/*
 * Backs the join screen for the channel passed in JoinGroupPageArgs: attached reads it and
 * re-emits channelChanged whenever its extra data changes, so title, description, join link and
 * button text are recomputed. activate picks the path from the join link: a non-empty link is
 * opened as a web address, an empty one starts join detached. join watches the channel, adds the
 * current user and opens the conversation, with busy blocking a second start while it runs.
 */
#include "join_group_page_state.h"

#include "channels/channel_navigation.h"

#include "app_localizations.h"
#include "dialogs/dialogs.h"
#include "error_reporter.h"
#include "join_group_page_args.h"
#include "navigator.h"
#include "url_opener.h"
#include "util/channel_kinds.h"

#include "chat/channel_tile_texts.h"
#include "chat/korvi_chat_client.h"
#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"

using namespace chatkit;

JoinGroupPageState::JoinGroupPageState(QObject *parent) : ScreenState(parent) {}

void JoinGroupPageState::attached() {
    if (!route())
        return;
    m_channel = route()->arguments().value<JoinGroupPageArgs>().channel;
    // The extra-data listener is made only when the channel already has a state; the connection is
    // kept in m_follow.
    if (m_channel && m_channel->state())
        m_follow << connect(m_channel->state(), &ChannelState::extraDataChanged, this, &JoinGroupPageState::channelChanged);
    emit channelChanged();
}

QString JoinGroupPageState::title() const {
    if (!m_channel || !m_channel->client() || !scope())
        return {};
    const ChatClient &client = *m_channel->client();
    // Customer-service channels take their name from the support lookup with the help assistant;
    // other channels get their tile title, with the localized no-title text for a channel without
    // one.
    const HelpAssistant assistant = helpAssistantOf(&client);
    if (isCustomerService(*m_channel))
        return supportName(*m_channel, client, assistant).value_or(QString());
    return channelTileTitle(*m_channel, client, scope()->texts().noTitle(), assistant.name);
}

QString JoinGroupPageState::description() const {
    return m_channel ? channelDescription(*m_channel) : QString();
}

QString JoinGroupPageState::joinLink() const {
    return m_channel ? channelJoinLink(*m_channel) : QString();
}

QString JoinGroupPageState::buttonText() const {
    return joinLink().isEmpty() ? QStringLiteral("Join Group") : QStringLiteral("Apply To Join");
}

void JoinGroupPageState::setBusy(bool busy) {
    if (m_busy != busy) {
        m_busy = busy;
        emit busyChanged();
    }
}

void JoinGroupPageState::activate() {
    // Ignored while a join is running, so a double tap adds the member once.
    if (m_busy)
        return;
    if (!joinLink().isEmpty())
        applyToJoin();
    else
        platform::runDetached(join());
}

void JoinGroupPageState::back() {
    if (route() && route()->navigator())
        route()->navigator()->pop();
}

bool JoinGroupPageState::applyToJoin() {
    // The opener only sees a link that parsed strictly and passed the web-address test; a refusal
    // at either step shows the launch-error snack bar.
    const QUrl url(joinLink(), QUrl::StrictMode);
    if (platform::isWebAddress(url) && platform::UrlOpener::current().open(url))
        return true;
    if (Dialogs *dialogs = scope() ? scope()->dialogs() : nullptr)
        dialogs->showSnackBar(platform::UrlOpener::kLaunchError, 4);
    return false;
}

QCoro::Task<bool> JoinGroupPageState::join() {
    if (!m_channel || m_busy)
        co_return false;
    ChatClient *client = m_channel->client();
    const QString me = client ? client->currentUserId() : QString();
    // No client or no current user id means nobody to add, so it stops before setting busy.
    if (me.isEmpty())
        co_return false;
    // The page and the channel can be destroyed while suspended, so both are re-checked after the
    // awaits.
    QPointer<JoinGroupPageState> self(this);
    QPointer<Channel> channel(m_channel);
    const QStringList joining{me};
    setBusy(true);
    try {
        // A failure in watch or addMembers, or the channel vanishing between them, ends in the
        // catch below.
        co_await channel->watch();
        if (!channel)
            throw std::runtime_error("the channel went away");
        co_await channel->addMembers(joining);
    } catch (...) {
        // The page stays as it was: the member can try again.
        if (self) {
            setBusy(false);
            if (Dialogs *dialogs = scope() ? scope()->dialogs() : nullptr)
                dialogs->showSnackBar(scope()->texts().operationCouldNotBeCompleted(), 4);
        }
        co_return false;
    }
    // A page gone during the add returns false without touching it; busy is only cleared on a live
    // page.
    if (!self || !channel)
        co_return false;
    setBusy(false);
    Navigator *nav = route() ? route()->navigator() : nullptr;
    if (!nav)
        co_return false;
    openChannelPage(*nav, watchedHandle(*channel), std::nullopt, {}, QStringLiteral("/channel_list_page"));
    co_return true;
}
