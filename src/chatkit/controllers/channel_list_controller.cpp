/*
 * A list model of Channel handles for views: pages come from the client's channel queries, the
 * first one preceded once by what the offline store kept. Events with a channel go to a
 * replaceable handler, which may insert, move or remove rows through this class. Each listed
 * channel is followed: its state's signals refresh its row, its deletion removes it, and the
 * handle's destruction drops the row. m_channels and m_follows change together, so every row is
 * followed once and unfollowed when it leaves.
 */
#include "chatkit/controllers/channel_list_controller.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/core/detached.h"

namespace chatkit {

ChannelListController::ChannelListController(ChatClient *client, Json filter, Json sort, QObject *parent)
    : PagedListModel(parent), m_client(client), m_filter(std::move(filter)), m_sort(std::move(sort)),
      m_handler(std::make_unique<ChannelListEventHandler>()) {
    // Registered with an empty first argument; onEvent itself skips events without a channel.
    m_events = client->on({}, [this](const Event &e) { onEvent(e); });
}

ChannelListController::~ChannelListController() = default;

void ChannelListController::setEventHandler(std::unique_ptr<ChannelListEventHandler> handler) {
    // A null handler restores the default, so m_handler is never null.
    m_handler = handler ? std::move(handler) : std::make_unique<ChannelListEventHandler>();
}

Channel *ChannelListController::channelAt(int row) const {
    return row >= 0 && row < m_channels.size() ? m_channels.at(row) : nullptr;
}

int ChannelListController::indexOf(const QString &cid) const {
    for (int i = 0; i < m_channels.size(); ++i)
        if (m_channels.at(i) && m_channels.at(i)->cid() == cid)
            return i;
    return -1;
}

int ChannelListController::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_channels.size());
}

QHash<int, QByteArray> ChannelListController::roleNames() const {
    return {{ChannelRole, "channel"},         {StateRole, "channelState"},   {CidRole, "cid"},
            {NameRole, "name"},               {ImageRole, "image"},          {ExtraDataRole, "extraData"},
            {LastMessageRole, "lastMessage"}, {LastMessageAtRole, "lastMessageAt"},
            {UnreadCountRole, "unreadCount"}, {MutedRole, "muted"},          {MemberCountRole, "memberCount"}};
}

QVariant ChannelListController::data(const QModelIndex &index, int role) const {
    Channel *channel = channelAt(index.row());
    if (!channel)
        return {};
    // The state may be null; each state-based role then falls back to an empty or zero value.
    ChannelState *s = channel->state();
    switch (role) {
    case ChannelRole:
        return QVariant::fromValue(channel);
    case StateRole:
        return QVariant::fromValue(s);
    case CidRole:
        return channel->cid();
    case NameRole:
        return s ? s->name() : QString();
    case ImageRole:
        return s ? s->image() : QString();
    case ExtraDataRole:
        return s ? s->extraDataMap() : QVariantMap();
    case LastMessageRole:
        return s ? s->lastMessageVariant() : QVariant();
    case LastMessageAtRole:
        return s ? s->lastMessageTime() : QDateTime();
    case UnreadCountRole:
        return s ? s->unreadCount() : 0;
    case MutedRole:
        return s ? s->isMuted() : false;
    case MemberCountRole:
        return s ? s->memberCount() : 0;
    default:
        return {};
    }
}

void ChannelListController::follow(Channel *channel) {
    // Following twice would connect twice and double every update, so a followed channel is left
    // as is.
    if (m_follows.contains(channel))
        return;
    QList<QMetaObject::Connection> connections;
    // A destroyed handle drops its follow entry and, if still listed, its row, with the count and
    // list signals.
    connections.append(connect(channel, &QObject::destroyed, this, [this, channel] {
        const int row = static_cast<int>(m_channels.indexOf(channel));
        m_follows.remove(channel);
        if (row >= 0) {
            beginRemoveRows({}, row, row);
            m_channels.removeAt(row);
            endRemoveRows();
            emit countChanged();
            emit channelsChanged();
        }
    }));
    if (ChannelState *s = channel->state()) {
        const auto changed = [this, channel] { rowChanged(channel); };
        // Any of these six changes may alter what a row shows, so each emits dataChanged for the
        // whole row.
        for (auto signal : {&ChannelState::channelChanged, &ChannelState::extraDataChanged, &ChannelState::messagesChanged,
                            &ChannelState::readsChanged, &ChannelState::mutedChanged, &ChannelState::membersChanged})
            connections.append(connect(s, signal, this, changed));
        // Deleted by this user (no event comes back for one's own delete on every path).
        connections.append(connect(s, &ChannelState::deleted, this, [this, channel] { removeChannel(channel->cid()); }));
    }
    m_follows.insert(channel, connections);
}

void ChannelListController::unfollow(Channel *channel) {
    for (const auto &c : m_follows.take(channel))
        disconnect(c);
}

void ChannelListController::rowChanged(Channel *channel) {
    const int row = static_cast<int>(m_channels.indexOf(channel));
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

void ChannelListController::replaceAll(const QList<Channel *> &channels) {
    beginResetModel();
    // Old rows are unfollowed before the list is cleared, and the new list skips nulls and
    // duplicates, keeping the first place of each.
    for (Channel *c : std::as_const(m_channels))
        unfollow(c);
    m_channels.clear();
    for (Channel *c : channels) {
        if (c && !m_channels.contains(c)) {
            m_channels.append(c);
            follow(c);
        }
    }
    endResetModel();
    emit countChanged();
    emit channelsChanged();
}

void ChannelListController::setChannels(const QList<Channel *> &channels) {
    replaceAll(channels);
}

void ChannelListController::insertChannel(Channel *channel, int row) {
    if (!channel)
        return;
    const int existing = static_cast<int>(m_channels.indexOf(channel));
    // A channel already listed can go at most to the last row, a new one up to one past it.
    // Example: five rows with the channel at 1, row 9 clamps to 4.
    row = std::clamp(row, 0, static_cast<int>(m_channels.size()) - (existing >= 0 ? 1 : 0));
    if (existing >= 0) {
        if (existing == row)
            return;
        // Qt's destination is the row before which the item lands, counted before the move, hence
        // one more when moving down: from 1 to 3 the destination is 4.
        beginMoveRows({}, existing, existing, {}, row > existing ? row + 1 : row);
        m_channels.move(existing, row);
        endMoveRows();
    } else {
        beginInsertRows({}, row, row);
        m_channels.insert(row, channel);
        follow(channel);
        endInsertRows();
        // A move keeps the count, so countChanged comes only with an insert.
        emit countChanged();
    }
    emit channelsChanged();
}

void ChannelListController::removeChannel(const QString &cid) {
    const int row = indexOf(cid);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    unfollow(m_channels.takeAt(row));
    endRemoveRows();
    emit countChanged();
    emit channelsChanged();
}

void ChannelListController::moveToTop(const QString &cid) {
    const int row = indexOf(cid);
    // Row 0 is already on top and -1 is not listed; both are left alone.
    if (row > 0)
        insertChannel(m_channels.at(row), 0);
}

QCoro::Task<> ChannelListController::deleteChannel(Channel *channel) {
    QPointer<ChannelListController> self(this);
    // Taken before the await so removal does not read the handle afterwards; when deleteChannel
    // throws, the exception leaves the row in place.
    const QString cid = channel->cid();
    co_await channel->deleteChannel();
    if (self)
        removeChannel(cid);
}

int ChannelListController::serviceRowCount() const {
    // A channel that exists only on this device (a handle with a local state, not known
    // to the client) holds no place in the service's answer.
    int rows = 0;
    // Example: 25 rows of which 2 are local-only give an offset of 23 for the next page.
    for (Channel *c : m_channels)
        if (c && m_client && m_client->knownChannel(c->cid()) == c)
            ++rows;
    return rows;
}

QueryChannelsOptions ChannelListController::queryOptions(int offset) const {
    QueryChannelsOptions options;
    options.limit = m_limit;
    options.offset = offset;
    options.presence = m_presence;
    options.messageLimit = m_messageLimit;
    options.memberLimit = m_memberLimit;
    return options;
}

QCoro::Task<int> ChannelListController::loadPage(bool first) {
    if (!m_client)
        co_return 0;
    QPointer<ChannelListController> self(this);
    const quint64 generation = loadGeneration();
    // The offline list is shown at most once per controller, and only before the first page when a
    // persistence client exists.
    if (first && !m_showedOffline && m_client->persistenceClient()) {
        // Show what the offline store kept of this list while the service answers.
        const QList<Channel *> stored = co_await m_client->queryChannelsOffline(m_filter, m_sort, queryOptions(0));
        // A newer load started while waiting makes this answer stale; it is dropped without
        // touching the rows.
        if (!self || generation != loadGeneration())
            co_return 0;
        if (!stored.isEmpty()) {
            m_showedOffline = true;
            replaceAll(stored);
            setLoaded(true);
        }
    }
    const int offset = first ? 0 : serviceRowCount();
    const QList<Channel *> page = co_await m_client->queryChannels(m_filter, m_sort, queryOptions(offset));
    // A stale page is not listed but still reports its size.
    if (!self || generation != loadGeneration())
        co_return static_cast<int>(page.size());
    if (first) {
        replaceAll(page);
    } else {
        QList<Channel *> fresh;
        // Channels already listed, for example added by an event since the last page, are not
        // appended again.
        for (Channel *c : page)
            if (!m_channels.contains(c))
                fresh.append(c);
        if (!fresh.isEmpty()) {
            const int start = static_cast<int>(m_channels.size());
            beginInsertRows({}, start, start + static_cast<int>(fresh.size()) - 1);
            for (Channel *c : fresh) {
                m_channels.append(c);
                follow(c);
            }
            endInsertRows();
            emit countChanged();
            emit channelsChanged();
        }
    }
    co_return static_cast<int>(page.size());
}

void ChannelListController::onEvent(const Event &e) {
    if (!e.hasChannel())
        return;
    // onAny runs for every event with a channel, before the hook for its type.
    m_handler->onAny(*this, e);
    const QString &t = e.type;
    if (t == EventType::MessageNew) {
        m_handler->onMessageNew(*this, e);
    } else if (t == EventType::NotificationMessageNew) {
        // The hooks that return tasks are handed to runDetached with a text naming the work rather
        // than awaited, as onEvent is not a coroutine.
        runDetached(m_handler->onNotificationMessageNew(*this, e), QStringLiteral("adding a channel to the list"));
    } else if (t == EventType::NotificationAddedToChannel) {
        runDetached(m_handler->onAddedToChannel(*this, e), QStringLiteral("adding a channel to the list"));
    } else if (t == EventType::NotificationRemovedFromChannel) {
        m_handler->onRemovedFromChannel(*this, e);
    } else if (t == EventType::ChannelDeleted || t == EventType::NotificationChannelDeleted) {
        m_handler->onChannelDeleted(*this, e);
    } else if (t == EventType::ChannelHidden) {
        m_handler->onChannelHidden(*this, e);
    } else if (t == EventType::ChannelVisible) {
        runDetached(m_handler->onChannelVisible(*this, e), QStringLiteral("adding a channel to the list"));
    }
}

}  // namespace chatkit
