/*
 * Sends chat events over WebSocket connections and keeps a bounded in-memory log of channel events
 * for catch-up. Each delivery serialises the event once. With a Personal callback, deliver
 * computes one recipient's extra fields once per user and splices them into the serialised text,
 * so a user with several connections gets the same bytes on each. toWatchers logs the event before
 * delivering it and toUser does not, so only watcher broadcasts reach eventsSince.
 */
#include "chat_fanout.h"

#include "chat_filter.h"
#include "json_writer.h"
#include "util.h"

namespace dev::chat {

namespace {
// When the log grows past this many events, the oldest is dropped, so eventsSince can only see the
// most recent 5000 logged channel events.
constexpr size_t kLogCapacity = 5000;

// The event text with `extra` merged in, without re-serialising the event itself.
QByteArray withFields(const QByteArray &event, const Json &extra) {
    // The splice needs `event` to be a serialised object whose last byte is '}'. For example,
    // {"type":"x"} with {"n":1} becomes {"type":"x","n":1}.
    if (!extra.is_object() || extra.empty())
        return event;
    QByteArray more = QByteArray::fromStdString(serializeJson(extra));
    QByteArray out = event.left(event.size() - 1);  // drop the closing brace
    out += ',';
    out += more.mid(1);  // drop the opening brace
    return out;
}
}  // namespace

Fanout::Fanout(Store &store, Render &render, Sockets &sockets) : m_store(store), m_render(render), m_sockets(sockets) {}

Json Fanout::channelEvent(const char *type, const ChannelRow &channel) const {
    Json event{{"type", type},
               {"cid", channel.cid.toStdString()},
               {"channel_id", channel.id.toStdString()},
               {"channel_type", channel.type.toStdString()},
               {"channel_member_count", qint64(m_store.members(channel.cid).size())},
               {"channel_custom", channel.custom},
               {"created_at", isoNow().toStdString()}};
    if (!channel.team.isEmpty())
        event["team"] = channel.team.toStdString();
    return event;
}

void Fanout::deliver(const QList<Connection *> &connections, const Json &event, const Personal &personal,
                     const QSet<QString> &skip) {
    const QByteArray text = QByteArray::fromStdString(serializeJson(event));
    QHash<QString, QByteArray> perUser;
    for (Connection *c : connections) {
        if (skip.contains(c->userId()))
            continue;
        if (!personal) {
            m_sockets.sendRaw(c, text);
            continue;
        }
        auto it = perUser.find(c->userId());
        // Cached per user, so the Personal callback runs once for each distinct user and not once
        // for each connection.
        if (it == perUser.end())
            it = perUser.insert(c->userId(), withFields(text, personal(c->userId())));
        m_sockets.sendRaw(c, *it);
    }
}

void Fanout::toWatchers(const QString &cid, const Json &event, const Personal &personal, const QSet<QString> &skip) {
    // The event is logged even when nobody currently watches the channel, so /sync can still
    // return it later.
    log(event);
    deliver(m_sockets.watchersOf(cid), event, personal, skip);
}

void Fanout::toUser(const QString &userId, const Json &event, const Personal &personal) {
    deliver(m_sockets.connectionsOf(userId), event, personal, {});
}

QStringList Fanout::membersNotWatching(const QString &cid) const {
    QStringList out;
    // Only online members count; a member with no connection at all is not returned.
    for (const MemberRow &m : m_store.members(cid))
        if (m_sockets.online(m.userId) && !m_sockets.watching(m.userId, cid))
            out << m.userId;
    return out;
}

Json Fanout::unreadFields(const QString &userId) const {
    const Render::Totals t = m_render.totals(userId);
    // Both unread fields carry the same message total.
    return Json{{"total_unread_count", t.messages}, {"unread_count", t.messages}, {"unread_channels", t.channels}};
}

void Fanout::log(const Json &event) {
    // Only events that carry a cid are kept, because eventsSince filters by channel.
    if (!event.contains("cid"))
        return;
    m_log.push_back(event);
    if (m_log.size() > kLogCapacity)
        m_log.pop_front();
}

std::vector<Json> Fanout::eventsSince(const QSet<QString> &cids, const QString &since) const {
    std::vector<Json> out;
    const std::string after = since.toStdString();
    for (const Json &event : m_log) {
        const QString cid = QString::fromStdString(event.value("cid", std::string()));
        // The comparison is strictly greater, so an event stamped exactly at `since` is left out.
        // compareValues parses date-like texts of different lengths as instants.
        if (cids.contains(cid) && compareValues(Json(event.value("created_at", std::string())), Json(after)) > 0)
            out.push_back(event);
    }
    return out;
}

}  // namespace dev::chat
