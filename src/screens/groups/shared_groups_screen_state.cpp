/*
 * Lists the conversations the viewer shares with one other user, taken from the ChatInfoArgs the
 * route was opened with. load() first shows the locally cached answer, then replaces it with the
 * service's answer; show() keeps only real groups and turns status to Ready. rows() builds the
 * view's entries from the kept channels, with titles that depend on the row width set by the view.
 */
#include "shared_groups_screen_state.h"

#include "app_localizations.h"
#include "chat_info_args.h"
#include "navigator.h"
#include "presenters/member_title.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/core/detached.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSharedGroups, "korvi.groups.shared")

using namespace chatkit;

namespace {
// Channels that hold both users.
Json bothMembers(const QString &a, const QString &b) {
    auto holding = [](const QString &id) { return Json{{"members", Json{{"$in", Json::array({id.toStdString()})}}}}; };
    // Example: for ids "a" and "b" this gives {$and: [{members: {$in: ["a"]}}, {members: {$in:
    // ["b"]}}]}, i.e. channels containing both.
    return Json{{"$and", Json::array({holding(a), holding(b)})}};
}
}  // namespace

SharedGroupsScreenState::SharedGroupsScreenState(QObject *parent) : ScreenState(parent) {}

void SharedGroupsScreenState::attached() {
    if (!route())
        return;
    const ChatInfoArgs args = route()->arguments().value<ChatInfoArgs>();
    m_targetId = args.user.id;
    // The client is taken from the channel the info screen was opened for; without one, load()
    // reports Failed.
    m_client = args.channel ? args.channel->client() : nullptr;
    m_viewerId = m_client ? m_client->currentUserId() : QString();
    reload();
}

void SharedGroupsScreenState::reload() {
    // The coroutine takes a QPointer instead of this, so a screen destroyed before it starts is
    // not touched.
    runDetached([](QPointer<SharedGroupsScreenState> self) -> QCoro::Task<> {
        if (self)
            co_await self->load();
    }(this), QStringLiteral("shared groups"));
}

void SharedGroupsScreenState::back() {
    if (route() && route()->navigator())
        route()->navigator()->pop();
}

QCoro::Task<> SharedGroupsScreenState::load() {
    // Without a client or either id no query can be built, so the screen fails at once instead of
    // loading.
    if (!m_client || m_targetId.isEmpty() || m_viewerId.isEmpty()) {
        setStatus(Status::Failed);
        co_return;
    }
    QPointer<SharedGroupsScreenState> self(this);
    QPointer<ChatClient> client(m_client);
    const Json filter = bothMembers(m_targetId, m_viewerId);
    QueryChannelsOptions options;
    options.limit = kLimit;
    options.state = true;
    // Watching is requested only while connected.
    options.watch = client->isConnected();
    options.presence = false;
    // A reload of a screen that already shows rows stays Ready, so the rows remain visible while
    // the query runs.
    if (m_status != Status::Ready)
        setStatus(Status::Loading);
    try {
        // Failure of the cached query is only logged; the live query below still runs.
        const QList<Channel *> cached = co_await client->queryChannelsOffline(filter, Json::array(), options);
        if (self && !cached.isEmpty())
            show(cached);
    } catch (const std::exception &error) {
        qCInfo(lcSharedGroups) << "no cached shared groups:" << error.what();
    }
    if (!self || !client)
        co_return;
    try {
        const QList<Channel *> answer = co_await client->queryChannels(filter, Json::array(), options);
        if (self)
            show(answer);
    } catch (const std::exception &error) {
        // What was shown stays; with nothing shown the screen offers to try again.
        qCWarning(lcSharedGroups) << "shared groups query failed:" << error.what();
        // A failure after rows were shown (status Ready) leaves those rows and the Ready status as
        // they are.
        if (self && m_status == Status::Loading)
            setStatus(Status::Failed);
    }
}

void SharedGroupsScreenState::show(const QList<Channel *> &answer) {
    // Each answer replaces the previous rows entirely, so the service's answer overrides what the
    // cache showed.
    m_channels.clear();
    for (Channel *channel : answer) {
        const ChannelState *state = channel ? channel->state() : nullptr;
        // Channels without state are skipped, which also lets rows() read state() without checking
        // it.
        if (!state)
            continue;
        bool someoneElse = false;
        for (const Member &member : state->members()) {
            const QString id = member.id();
            if (id != m_viewerId && id != m_targetId) {
                someoneElse = true;
                break;
            }
        }
        // Kept when a third person is a member or the channel is not distinct; the distinct
        // conversation of just these two users is left out.
        if (someoneElse || !state->isDistinct())
            m_channels << channel;
    }
    setStatus(Status::Ready);
    emit rowsChanged();
}

void SharedGroupsScreenState::setStatus(Status status) {
    if (m_status != status) {
        m_status = status;
        emit statusChanged();
    }
}

void SharedGroupsScreenState::setRowWidth(qreal width) {
    // Widths of zero or below, or equal to the current one, are ignored, so the titles are not
    // recomputed needlessly.
    if (!qFuzzyCompare(m_rowWidth, width) && width > 0) {
        m_rowWidth = width;
        emit rowsChanged();
    }
}

QList<Channel *> SharedGroupsScreenState::channels() const {
    QList<Channel *> out;
    // Skips channels deleted since the answer arrived, because m_channels holds them as QPointers.
    for (const QPointer<Channel> &c : m_channels)
        if (c)
            out << c;
    return out;
}

QString SharedGroupsScreenState::titleOf(const Channel &channel) const {
    // A "name" in the channel's extra data wins over the member list.
    if (const auto name = channel.extraData().text("name"))
        return *name;
    QStringList names;
    if (const ChannelState *state = channel.state())
        for (const Member &member : state->members())
            if (member.id() != m_viewerId)
                names << (member.user ? member.user->displayName() : member.id());
    // Names of members other than the viewer, fitted to the number of characters that m_rowWidth /
    // kTitleFontSize allows.
    const QString title = memberTitle(names, m_rowWidth / kTitleFontSize);
    if (!title.isEmpty())
        return title;
    // When neither a name nor other members yield a title, the localized "no title" text is used,
    // or an empty string outside a scope.
    return scope() ? scope()->texts().noTitle() : QString();
}

QVariantList SharedGroupsScreenState::rows() const {
    QVariantList out;
    for (Channel *channel : channels()) {
        out << QVariantMap{{QStringLiteral("channel"), QVariant::fromValue(channel)},
                           {QStringLiteral("cid"), channel->cid()},
                           {QStringLiteral("title"), titleOf(*channel)},
                           {QStringLiteral("memberCount"), channel->state()->memberCount()}};
    }
    return out;
}
