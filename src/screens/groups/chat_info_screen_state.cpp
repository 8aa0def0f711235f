/*
 * Screen state for a one-to-one conversation's info page. attached reads ChatInfoArgs from the
 * route, copies the channel and target, keeps the target's ban flag, builds the mute switch and
 * wires client and channel signals to targetChanged and rolesChanged. The role getters read the
 * channel's membership and the current user on each call. Delete and ban run as detached
 * coroutines guarded by QPointer. Each asks through the dialogs, marks the screen busy during the
 * service call and reports a failure; otherwise it pops this screen if it is still on top.
 */
#include "chat_info_screen_state.h"

#include "channel_mute_state.h"
#include "conversation_routes.h"
#include "gallery_navigation.h"
#include "group_settings_update.h"

#include "app_localizations.h"
#include "chat_info_args.h"
#include "dialogs/dialogs.h"
#include "navigator.h"
#include "util/roles.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/core/detached.h"
#include "chatkit/core/error.h"

using namespace chatkit;

namespace {
// The shared groups are a page of this screen, pushed with the same arguments.
std::unique_ptr<PageRoute> sharedGroupsRoute(const ChatInfoArgs &args) {
    // Pushed under kSharedGroupsRoute, with the arguments wrapped in a QVariant.
    return std::make_unique<PageRoute>(RouteSettings{kSharedGroupsRoute, QVariant::fromValue(args)},
                                       QUrl(QStringLiteral("qrc:/qt/qml/Korvi/Screens/groups/SharedGroupsScreen.qml")));
}
}  // namespace

ChatInfoScreenState::ChatInfoScreenState(QObject *parent) : ScreenState(parent) {}

void ChatInfoScreenState::attached() {
    // Without a route nothing is set up, and the getters fall back to empty values.
    if (!route())
        return;
    const ChatInfoArgs args = route()->arguments().value<ChatInfoArgs>();
    m_channel = args.channel;
    m_target = args.user;
    // Kept apart because refreshTarget replaces m_target; the ban tile and toggleBan go by this
    // copy.
    m_bannedAtOpening = m_target.banned;
    if (m_channel) {
        m_mute = new ChannelMuteState(m_channel, this);
        // Mute failures are reported in this screen's scope.
        connect(m_mute, &ChannelMuteState::failed, this, [this](const QString &why) { reportFailedChange(scope(), why); });
        if (ChatClient *client = m_channel->client()) {
            connect(client, &ChatClient::userUpdated, this, [this](const UserPtr &user) {
                // Only updates about the target refresh it.
                if (user && user->id == m_target.id)
                    refreshTarget();
            });
            connect(client, &ChatClient::currentUserChanged, this, &ChatInfoScreenState::rolesChanged);
        }
        connect(m_channel, &Channel::stateChanged, this, &ChatInfoScreenState::rolesChanged);
        if (ChannelState *state = m_channel->state())
            connect(state, &ChannelState::membersChanged, this, &ChatInfoScreenState::rolesChanged);
    }
    refreshTarget();
    emit rolesChanged();
}

void ChatInfoScreenState::refreshTarget() {
    // The client's copy is the newest one (presence, last active); the ban tile keeps the
    // flag it was opened with.
    if (ChatClient *client = m_channel ? m_channel->client() : nullptr)
        if (const UserPtr known = client->user(m_target.id))
            m_target = *known;
    emit targetChanged();
}

QString ChatInfoScreenState::email() const {
    const ChatClient *client = m_channel ? m_channel->client() : nullptr;
    // Non-staff viewers get empty text, as do targets with no "email" text.
    if (!client || !isAdminUser(client->currentUser()))
        return {};
    return m_target.extraData.text("email").value_or(QString());
}

bool ChatInfoScreenState::showsDelete() const {
    const ChannelState *state = m_channel ? m_channel->state() : nullptr;
    const ChatClient *client = m_channel ? m_channel->client() : nullptr;
    if (!state || !client)
        return false;
    const Member *me = state->member(client->currentUserId());
    // A viewer who is not a member gets false.
    return me && (me->channelRole == QLatin1String("admin") || me->channelRole == QLatin1String("owner"));
}

bool ChatInfoScreenState::showsBan() const {
    const ChatClient *client = m_channel ? m_channel->client() : nullptr;
    return client && isAdminUser(client->currentUser());
}

Navigator *ChatInfoScreenState::navigator() const {
    return route() ? route()->navigator() : nullptr;
}

void ChatInfoScreenState::setBusy(bool busy) {
    if (m_busy != busy) {
        m_busy = busy;
        emit busyChanged();
    }
}

void ChatInfoScreenState::openPinnedMessages() {
    if (Navigator *nav = navigator(); nav && m_channel)
        nav->push(conversation_routes::pinnedMessages(m_channel));
}

void ChatInfoScreenState::openMedia() {
    if (Navigator *nav = navigator(); nav && m_channel)
        openChannelMedia(*nav, m_channel);
}

void ChatInfoScreenState::openFiles() {
    if (Navigator *nav = navigator(); nav && m_channel)
        openChannelFiles(*nav, m_channel);
}

void ChatInfoScreenState::openSharedGroups() {
    if (Navigator *nav = navigator(); nav && m_channel)
        nav->push(sharedGroupsRoute(ChatInfoArgs{m_channel, m_target}));
}

void ChatInfoScreenState::back() {
    if (Navigator *nav = navigator())
        nav->pop();
}

void ChatInfoScreenState::deleteConversation() {
    runDetached([](QPointer<ChatInfoScreenState> self) -> QCoro::Task<> {
        if (self)
            co_await self->removeConversation();
    }(this), QStringLiteral("delete conversation"));
}

void ChatInfoScreenState::banOrUnban() {
    runDetached([](QPointer<ChatInfoScreenState> self) -> QCoro::Task<> {
        if (self)
            co_await self->toggleBan();
    }(this), QStringLiteral("ban user"));
}

QCoro::Task<bool> ChatInfoScreenState::removeConversation() {
    Dialogs *dialogs = scope() ? scope()->dialogs() : nullptr;
    // While a delete or ban is running, a second one returns false.
    if (!m_channel || !dialogs || m_busy)
        co_return false;
    // The confirm dialog and the service call may outlive the screen, the channel or the scope,
    // hence these guards.
    QPointer<ChatInfoScreenState> self(this);
    QPointer<Channel> channel(m_channel);
    QPointer<Scope> scopeHeld(scope());
    const AppLocalizations &texts = scope()->texts();
    const bool yes = co_await dialogs->confirm(texts.deleteConversationTitle(), texts.deleteConversationAreYouSure(),
                                               texts.deleteText().toUpper(), texts.cancel().toUpper(),
                                               QStringLiteral("delete"));
    // A cancel, or the screen or channel going away while asking, ends without calling the
    // service.
    if (!yes || !self || !channel)
        co_return false;
    setBusy(true);
    QString why;
    try {
        co_await channel->deleteChannel();
    } catch (const ChatError &error) {
        why = error.message();
    } catch (const std::exception &error) {
        why = QString::fromUtf8(error.what());
    }
    // why stays a null QString only on success, so a destroyed screen still returns whether the
    // delete went through.
    if (!self)
        co_return why.isNull();
    setBusy(false);
    if (!why.isNull()) {
        reportFailedChange(scopeHeld, why);
        co_return false;
    }
    // Pops only if this screen is still on top, with "yes" for the screen beneath.
    if (Navigator *nav = navigator(); nav && nav->current() == route())
        nav->pop(QStringLiteral("yes"));
    co_return true;
}

QCoro::Task<bool> ChatInfoScreenState::toggleBan() {
    Dialogs *dialogs = scope() ? scope()->dialogs() : nullptr;
    ChatClient *client = m_channel ? m_channel->client() : nullptr;
    if (!client || !dialogs || m_busy)
        co_return false;
    QPointer<ChatInfoScreenState> self(this);
    QPointer<ChatClient> clientHeld(client);
    QPointer<Scope> scopeHeld(scope());
    const QString target = m_target.id;
    bool go = true;
    // Unbanning skips confirmation; only a ban asks first.
    if (!m_bannedAtOpening) {
        const AppLocalizations &texts = scope()->texts();
        go = co_await dialogs->confirm(texts.banUser(), texts.banUserAreYouSure(), texts.ban().toUpper(),
                                       texts.cancel().toUpper(), QStringLiteral("block"));
    }
    if (!self)
        co_return false;
    QString why;
    // A cancelled ban skips the call but still closes the screen below, returning false.
    if (go && clientHeld) {
        setBusy(true);
        try {
            // The branch follows the flag at opening, not the refreshed target.
            if (m_bannedAtOpening)
                co_await clientHeld->unbanUser(target);
            else
                co_await clientHeld->banUser(target);
        } catch (const ChatError &error) {
            why = error.message();
        } catch (const std::exception &error) {
            why = QString::fromUtf8(error.what());
        }
        if (!self)
            co_return false;
        setBusy(false);
    }
    // Only a caught error keeps the screen open.
    if (!why.isNull()) {
        reportFailedChange(scopeHeld, why);
        co_return false;
    }
    if (Navigator *nav = navigator(); nav && nav->current() == route())
        nav->pop();
    co_return go;
}
