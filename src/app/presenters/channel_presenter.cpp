/*
 * Turns one chatkit Channel into the values a list row or info sheet binds to. setChannel stores
 * the channel and calls follow(), which rewires connections to the channel, its client and its
 * state so that every relevant change re-emits `changed`. The constructor's first handler on
 * `changed` drops the cached Derived, so the next read of title, helper or subtitle rebuilds it
 * once through derived(), while the other getters read the state directly on each call. The
 * channel is held in a QPointer, so once it is gone every getter gives its empty, zero or false
 * value.
 */
#include "presenters/channel_presenter.h"

#include "chat/channel_tile_texts.h"
#include "chat/korvi_chat_client.h"
#include "chat/message_preview.h"
#include "l10n/app_localizations.h"
#include "util/channel_kinds.h"
#include "util/roles.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"

#include <QTextBoundaryFinder>

using namespace chatkit;

namespace {

// memberStrip stops adding entries once the list holds this many.
constexpr int kMemberStripSize = 8;

// Avatar map of kind "user"; userName and label both carry the display name.
QVariantMap userAvatar(const User &user) {
    return {{QStringLiteral("kind"), QStringLiteral("user")},
            {QStringLiteral("userName"), user.displayName()},
            {QStringLiteral("userId"), user.id},
            {QStringLiteral("userImage"), user.image},
            {QStringLiteral("online"), user.online},
            {QStringLiteral("label"), user.displayName()}};
}

// Takes the first grapheme cluster rather than the first QChar, so a surrogate pair or a letter
// with a combining mark stays whole; with no boundary after position 0 (empty text) the result is
// empty.
QString firstCharacter(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end).toUpper() : QString();
}

// The latest record of a member's user: the client's cache follows presence.
UserPtr freshUser(const ChatClient &client, const Member &member) {
    // Prefers the client's cached record; falls back to the member's own user, which may be null.
    if (UserPtr known = client.user(member.id()))
        return known;
    return member.user;
}

// {name, id, image} of a member, as the group avatar and the member strip show it.
QVariantMap memberEntry(const Member &member, const UserPtr &user) {
    // With no user record the name falls back to the member id and the image is empty.
    return {{QStringLiteral("name"), user ? user->displayName() : member.id()},
            {QStringLiteral("id"), member.id()},
            {QStringLiteral("image"), user ? user->image : QString()}};
}

}  // namespace

ChannelPresenter::ChannelPresenter(QObject *parent) : QObject(parent) {
    // Connected first, so that the views that follow `changed` read new values.
    connect(this, &ChannelPresenter::changed, this, [this] { m_derived.reset(); });
}

// Built at most once between two `changed` signals. Without a client the title stays empty and
// helper false; lastMessage is set only when the state has a last message. The returned reference
// stays valid until the next `changed` resets the cache.
const ChannelPresenter::Derived &ChannelPresenter::derived() const {
    if (m_derived)
        return *m_derived;
    Derived d;
    if (m_channel && m_channel->client()) {
        const ChatClient &client = *m_channel->client();
        // The texts of the engine that made this presenter (a view's).
        const AppLocalizations *texts = AppLocalizations::of(this);
        const HelpAssistant assistant = helpAssistantOf(&client);
        d.title = channelTileTitle(*m_channel, client, texts ? texts->noTitle() : QString(), assistant.name);
        d.helper = isHelper(*m_channel, client, assistant);
    }
    const ChannelState *state = m_channel ? m_channel->state() : nullptr;
    if (const Message *last = state ? state->lastMessage() : nullptr)
        d.lastMessage = buildMessagePreview(*last);
    // emplace stores the result and returns a reference to the stored copy.
    return m_derived.emplace(std::move(d));
}

// Setting the same channel returns early with no signals. follow() runs before the signals, and
// `changed` drops the cache, so views that re-read see the new channel.
void ChannelPresenter::setChannel(Channel *channel) {
    if (m_channel == channel)
        return;
    m_channel = channel;
    follow();
    emit channelChanged();
    emit changed();
}

void ChannelPresenter::setAccentColor(const QColor &color) {
    if (m_accent == color)
        return;
    m_accent = color;
    emit changed();
}

// Every earlier connection is dropped first, so switching channels leaves no handler on the old
// one. A stateChanged reruns follow(), which moves the state connections to whatever state object
// the channel holds now.
void ChannelPresenter::follow() {
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (!m_channel)
        return;
    m_connections << connect(m_channel, &Channel::stateChanged, this, [this] { follow(); emit changed(); });
    if (ChatClient *client = m_channel->client()) {
        m_connections << connect(client, &ChatClient::currentUserChanged, this, &ChannelPresenter::changed);
        // userUpdated fires for any user the client knows; only members of this channel make the
        // row re-read.
        m_connections << connect(client, &ChatClient::userUpdated, this, [this](const UserPtr &user) {
            const ChannelState *s = m_channel ? m_channel->state() : nullptr;
            if (user && s && s->member(user->id))
                emit changed();
        });
    }
    if (ChannelState *s = m_channel->state()) {
        // Each of these state signals is forwarded unchanged to `changed`.
        for (auto signal : {&ChannelState::channelChanged, &ChannelState::nameChanged, &ChannelState::imageChanged,
                            &ChannelState::extraDataChanged, &ChannelState::membersChanged,
                            &ChannelState::membershipChanged, &ChannelState::messagesChanged,
                            &ChannelState::readsChanged, &ChannelState::mutedChanged,
                            &ChannelState::ownCapabilitiesChanged, &ChannelState::typingChanged})
            m_connections << connect(s, signal, this, &ChannelPresenter::changed);
    }
}

QString ChannelPresenter::title() const {
    return derived().title;
}

bool ChannelPresenter::customerService() const {
    return m_channel && isCustomerService(*m_channel);
}

bool ChannelPresenter::helper() const {
    return derived().helper;
}

// Chooses in order: for customer service, the assistant's picture, or for an admin the customer's
// own avatar when that user can be found; else the channel image; else the members other than me.
// With none of them, it shows the current user's avatar. With one whose record is known, it shows
// that person's avatar. Otherwise it shows a group of entries. E.g. members me, Ann and Bob give
// kind "group" with two entries.
QVariantMap ChannelPresenter::avatar() const {
    if (!m_channel || !m_channel->client())
        return {};
    const ChatClient &client = *m_channel->client();
    const ChannelState *state = m_channel->state();
    const QString name = state ? state->name() : QString();
    // The state name wins over the title: with no name and title "ann, bob" the letter is "A".
    const QString letter = firstCharacter(name.isEmpty() ? title() : name);
    QVariantMap picture{{QStringLiteral("kind"), QStringLiteral("picture")},
                        {QStringLiteral("letter"), letter},
                        {QStringLiteral("label"), title()}};
    if (isCustomerService(*m_channel)) {
        picture.insert(QStringLiteral("picture"), helpAssistantOf(&client).image);
        if (!isAdminUser(client.currentUser()))
            return picture;
        const std::optional<QString> customerId = customerUserId(*m_channel);
        if (!customerId)
            return picture;
        // The client's cache is tried first, then the member's embedded user.
        UserPtr customer = client.user(*customerId);
        if (!customer && state)
            if (const Member *member = state->member(*customerId))
                customer = member->user;
        return customer ? userAvatar(*customer) : picture;
    }
    if (state && !state->image().isEmpty()) {
        picture.insert(QStringLiteral("picture"), state->image());
        return picture;
    }
    const QString me = client.currentUserId();
    QVariantList others;
    // Holds the first non-null user among the other members; used only when exactly one other
    // member exists.
    UserPtr only;
    if (state) {
        for (const Member &member : state->members()) {
            if (member.id() == me)
                continue;
            const UserPtr user = freshUser(client, member);
            if (!only)
                only = user;
            others << memberEntry(member, user);
        }
    }
    if (others.isEmpty()) {
        if (const auto &current = client.currentUser())
            return userAvatar(*current);
        return picture;
    }
    // One other member without a known record still falls through to a one-entry group showing the
    // member id.
    if (others.size() == 1 && only)
        return userAvatar(*only);
    return {{QStringLiteral("kind"), QStringLiteral("group")},
            {QStringLiteral("members"), others},
            {QStringLiteral("label"), title()}};
}

// Skips null users and the current user: one name gives "Ann is typing...", two give "Ann, Bob are
// typing...".
QString ChannelPresenter::typingText() const {
    const ChannelState *state = m_channel ? m_channel->state() : nullptr;
    if (!state)
        return {};
    QStringList names;
    for (const UserPtr &user : state->typingUsers())
        if (user && m_channel->client() && user->id != m_channel->client()->currentUserId())
            names << user->displayName();
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return names.first() + QStringLiteral(" is typing...");
    return names.join(QStringLiteral(", ")) + QStringLiteral(" are typing...");
}

// Priority: helper greeting, then typing names, then the last message preview styled with the
// accent colour.
QString ChannelPresenter::subtitle() const {
    if (helper())
        return kHelperSubtitle.toHtmlEscaped();
    if (const QString typing = typingText(); !typing.isEmpty())
        return typing.toHtmlEscaped();
    const auto &last = derived().lastMessage;
    return last ? last->styledText(m_accent) : QString();
}

// Same priority as subtitle, without escaping or styling; accessibleName uses it.
QString ChannelPresenter::plainSubtitle() const {
    if (helper())
        return kHelperSubtitle;
    if (const QString typing = typingText(); !typing.isEmpty())
        return typing;
    const auto &last = derived().lastMessage;
    return last ? last->plainText() : QString();
}

QString ChannelPresenter::dateText() const {
    const ChannelState *state = m_channel ? m_channel->state() : nullptr;
    return state ? listDateText(state->lastMessageTime()) : QString();
}

int ChannelPresenter::unreadCount() const {
    const ChannelState *state = m_channel ? m_channel->state() : nullptr;
    return state ? state->unreadCount() : 0;
}

bool ChannelPresenter::muted() const {
    const ChannelState *state = m_channel ? m_channel->state() : nullptr;
    return state && state->isMuted();
}

QString ChannelPresenter::sendingState() const {
    const ChannelState *state = m_channel ? m_channel->state() : nullptr;
    if (!state || !m_channel->client())
        return {};
    // The leading `::` calls the free sendingState function rather than this member.
    return sendingStateName(::sendingState(*state, m_channel->client()->currentUserId()));
}

QString ChannelPresenter::description() const {
    return m_channel ? channelDescription(*m_channel) : QString();
}

QString ChannelPresenter::joinLink() const {
    return m_channel ? channelJoinLink(*m_channel) : QString();
}

bool ChannelPresenter::isMember() const {
    const ChannelState *state = m_channel ? m_channel->state() : nullptr;
    return state && state->isMember();
}

int ChannelPresenter::memberCount() const {
    const ChannelState *state = m_channel ? m_channel->state() : nullptr;
    return state ? state->memberCount() : 0;
}

// Counts members whose freshest record says online; members with no record do not count.
int ChannelPresenter::onlineCount() const {
    const ChannelState *state = m_channel ? m_channel->state() : nullptr;
    if (!state || !m_channel->client())
        return 0;
    int online = 0;
    for (const Member &member : state->members())
        if (const UserPtr user = freshUser(*m_channel->client(), member); user && user->online)
            ++online;
    return online;
}

// Takes the first members in the state's order; "online" is false when no record is known.
QVariantList ChannelPresenter::memberStrip() const {
    const ChannelState *state = m_channel ? m_channel->state() : nullptr;
    QVariantList out;
    if (!state || !m_channel->client())
        return out;
    for (const Member &member : state->members()) {
        if (out.size() == kMemberStripSize)
            break;
        const UserPtr user = freshUser(*m_channel->client(), member);
        QVariantMap entry = memberEntry(member, user);
        entry.insert(QStringLiteral("online"), user && user->online);
        out << entry;
    }
    return out;
}

bool ChannelPresenter::canDelete() const {
    const ChannelState *state = m_channel ? m_channel->state() : nullptr;
    return state && state->hasCapability(QStringLiteral("delete-channel"));
}

bool ChannelPresenter::canLeave() const {
    const ChannelState *state = m_channel ? m_channel->state() : nullptr;
    return state && state->hasCapability(QStringLiteral("leave-channel"));
}

// E.g. title "Book Club", 3 unread, muted, last message "Ann: hi" gives "Book Club, 3 unread,
// muted, Ann: hi"; zero unread and an empty subtitle are omitted.
QString ChannelPresenter::accessibleName() const {
    QStringList parts{title()};
    if (const int unread = unreadCount(); unread > 0)
        parts << QStringLiteral("%1 unread").arg(unread);
    if (muted())
        parts << QStringLiteral("muted");
    if (const QString last = plainSubtitle(); !last.isEmpty())
        parts << last;
    return parts.join(QStringLiteral(", "));
}
