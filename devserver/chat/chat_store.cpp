/*
 * Keeps chat records in SQL tables and mirrors users, channels, members, channel bans and mutes in
 * in-memory hashes, so lookups do not query the database. The constructor runs migrate and then
 * load, which fills the caches from every table it mirrors. Each save writes its row with an
 * insert-or-update or insert-or-replace and then updates the matching cache, so both stay in step.
 * Members also keep a reverse index from each user to their cids, which deletions of users and
 * channels use. Message, reaction, device and file rows are not mirrored; here they are only
 * deleted.
 */
#include "chat_store.h"

#include "chat_store_sql.h"

#include <QDateTime>

#include <algorithm>

namespace dev::chat {

using namespace sql;

// Compact JSON text for the TEXT columns that hold custom data, teams, lists and similar values.
QString jsonText(const Json &value) {
    return QString::fromStdString(value.dump());
}

// Text that does not parse returns the caller's fallback instead of throwing, because the parser
// is called with exceptions turned off. For example, "[1" comes back as the fallback.
Json parseJson(const QString &text, Json fallback) {
    // Most stored lists and custom data are empty: no parser for those.
    if (text == QLatin1String("[]"))
        return Json::array();
    if (text == QLatin1String("{}"))
        return Json::object();
    Json value = Json::parse(text.toStdString(), nullptr, false);
    return value.is_discarded() ? fallback : value;
}

namespace {
// One hash key per (cid, user) pair, used by load, lookup, save and removal alike.
QString banKey(const QString &cid, const QString &userId) {
    return cid + QLatin1Char('\n') + userId;
}
}  // namespace

Store::Store(Database &db) : m_db(db) {
    migrate();
    load();
}

void Store::migrate() {
    // Steps are passed as an ordered list under the name "chat"; the second step adds indexes on
    // creation time for paging messages.
    m_db.migrate(QStringLiteral("chat"), {QStringLiteral(R"(
        CREATE TABLE chat_users (
            id TEXT PRIMARY KEY,
            role TEXT NOT NULL,
            custom TEXT NOT NULL,
            teams TEXT NOT NULL,
            language TEXT NOT NULL DEFAULT '',
            banned INTEGER NOT NULL DEFAULT 0,
            shadow_banned INTEGER NOT NULL DEFAULT 0,
            ban_expires TEXT,
            invisible INTEGER NOT NULL DEFAULT 0,
            created_at TEXT NOT NULL,
            updated_at TEXT NOT NULL,
            last_active TEXT);
        CREATE TABLE chat_channels (
            cid TEXT PRIMARY KEY,
            type TEXT NOT NULL,
            id TEXT NOT NULL,
            custom TEXT NOT NULL,
            created_by TEXT,
            team TEXT NOT NULL DEFAULT '',
            is_distinct INTEGER NOT NULL DEFAULT 0,
            frozen INTEGER NOT NULL DEFAULT 0,
            disabled INTEGER NOT NULL DEFAULT 0,
            cooldown INTEGER NOT NULL DEFAULT 0,
            created_at TEXT NOT NULL,
            updated_at TEXT NOT NULL,
            last_message_at TEXT,
            truncated_at TEXT);
        CREATE TABLE chat_members (
            cid TEXT NOT NULL REFERENCES chat_channels(cid) ON DELETE CASCADE,
            user_id TEXT NOT NULL,
            position INTEGER NOT NULL,
            channel_role TEXT NOT NULL,
            custom TEXT NOT NULL,
            hidden INTEGER NOT NULL DEFAULT 0,
            hide_messages_before TEXT,
            last_read TEXT NOT NULL,
            last_read_message_id TEXT,
            unread_messages INTEGER NOT NULL DEFAULT 0,
            created_at TEXT NOT NULL,
            updated_at TEXT NOT NULL,
            PRIMARY KEY (cid, user_id));
        CREATE TABLE chat_channel_bans (
            cid TEXT NOT NULL REFERENCES chat_channels(cid) ON DELETE CASCADE,
            user_id TEXT NOT NULL,
            shadow INTEGER NOT NULL,
            reason TEXT,
            expires TEXT,
            created_by TEXT,
            created_at TEXT NOT NULL,
            PRIMARY KEY (cid, user_id));
        CREATE TABLE chat_mutes (
            kind TEXT NOT NULL,
            user_id TEXT NOT NULL,
            target TEXT NOT NULL,
            expires TEXT,
            created_at TEXT NOT NULL,
            updated_at TEXT NOT NULL,
            PRIMARY KEY (kind, user_id, target));
        CREATE TABLE chat_messages (
            seq INTEGER PRIMARY KEY AUTOINCREMENT,
            id TEXT NOT NULL UNIQUE,
            cid TEXT NOT NULL REFERENCES chat_channels(cid) ON DELETE CASCADE,
            user_id TEXT NOT NULL,
            type TEXT NOT NULL,
            text TEXT NOT NULL,
            parent_id TEXT,
            show_in_channel INTEGER NOT NULL DEFAULT 0,
            quoted_message_id TEXT,
            attachments TEXT NOT NULL,
            mentioned_users TEXT NOT NULL,
            custom TEXT NOT NULL,
            pinned INTEGER NOT NULL DEFAULT 0,
            pinned_at TEXT,
            pinned_by TEXT,
            pin_expires TEXT,
            silent INTEGER NOT NULL DEFAULT 0,
            shadowed INTEGER NOT NULL DEFAULT 0,
            reply_count INTEGER NOT NULL DEFAULT 0,
            deleted_reply_count INTEGER NOT NULL DEFAULT 0,
            created_at TEXT NOT NULL,
            updated_at TEXT NOT NULL,
            deleted_at TEXT,
            text_updated_at TEXT);
        CREATE INDEX chat_messages_channel ON chat_messages(cid, seq);
        CREATE INDEX chat_messages_parent ON chat_messages(parent_id, seq);
        CREATE TABLE chat_reactions (
            message_id TEXT NOT NULL REFERENCES chat_messages(id) ON DELETE CASCADE,
            user_id TEXT NOT NULL,
            type TEXT NOT NULL,
            score INTEGER NOT NULL DEFAULT 1,
            custom TEXT NOT NULL,
            created_at TEXT NOT NULL,
            updated_at TEXT NOT NULL,
            PRIMARY KEY (message_id, user_id, type));
        CREATE TABLE chat_devices (
            id TEXT PRIMARY KEY,
            user_id TEXT NOT NULL,
            push_provider TEXT NOT NULL,
            push_provider_name TEXT,
            created_at TEXT NOT NULL);
        CREATE TABLE chat_files (
            id TEXT PRIMARY KEY,
            cid TEXT,
            user_id TEXT NOT NULL,
            kind TEXT NOT NULL,
            name TEXT NOT NULL,
            content_type TEXT NOT NULL,
            data BLOB NOT NULL,
            created_at TEXT NOT NULL))"),
        // Messages page by creation time.
        QStringLiteral(R"(
        CREATE INDEX chat_messages_channel_time ON chat_messages(cid, created_at, seq);
        CREATE INDEX chat_messages_parent_time ON chat_messages(parent_id, created_at, seq))")});
}

// Reads every mirrored table into the caches. NULL text columns come back from toString as empty
// strings, which the save functions turn back into NULL through nullable().
void Store::load() {
    QSqlQuery q = m_db.exec(QStringLiteral(
        "SELECT id, role, custom, teams, language, banned, shadow_banned, ban_expires, invisible, "
        "created_at, updated_at, last_active FROM chat_users"));
    while (q.next()) {
        UserRow u;
        u.id = q.value(0).toString();
        u.role = q.value(1).toString();
        u.custom = parseJson(q.value(2).toString(), Json::object());
        u.teams = parseJson(q.value(3).toString(), Json::array());
        u.language = q.value(4).toString();
        u.banned = q.value(5).toBool();
        u.shadowBanned = q.value(6).toBool();
        u.banExpires = q.value(7).toString();
        u.invisible = q.value(8).toBool();
        u.createdAt = q.value(9).toString();
        u.updatedAt = q.value(10).toString();
        u.lastActive = q.value(11).toString();
        m_users.insert(u.id, u);
    }
    q = m_db.exec(QStringLiteral(
        "SELECT cid, type, id, custom, created_by, team, is_distinct, frozen, disabled, cooldown, created_at, "
        "updated_at, last_message_at, truncated_at FROM chat_channels"));
    while (q.next()) {
        ChannelRow c;
        c.cid = q.value(0).toString();
        c.type = q.value(1).toString();
        c.id = q.value(2).toString();
        c.custom = parseJson(q.value(3).toString(), Json::object());
        c.createdBy = q.value(4).toString();
        c.team = q.value(5).toString();
        c.distinct = q.value(6).toBool();
        c.frozen = q.value(7).toBool();
        c.disabled = q.value(8).toBool();
        c.cooldown = q.value(9).toLongLong();
        c.createdAt = q.value(10).toString();
        c.updatedAt = q.value(11).toString();
        c.lastMessageAt = q.value(12).toString();
        c.truncatedAt = q.value(13).toString();
        m_channels.insert(c.cid, c);
    }
    q = m_db.exec(QStringLiteral(
        "SELECT cid, user_id, channel_role, custom, hidden, hide_messages_before, last_read, last_read_message_id, "
        "unread_messages, created_at, updated_at FROM chat_members ORDER BY cid, position"));
    while (q.next()) {
        MemberRow m;
        m.cid = q.value(0).toString();
        m.userId = q.value(1).toString();
        m.channelRole = q.value(2).toString();
        m.custom = parseJson(q.value(3).toString(), Json::object());
        m.hidden = q.value(4).toBool();
        m.hideMessagesBefore = q.value(5).toString();
        m.lastRead = q.value(6).toString();
        m.lastReadMessageId = q.value(7).toString();
        m.unreadMessages = q.value(8).toLongLong();
        m.createdAt = q.value(9).toString();
        m.updatedAt = q.value(10).toString();
        // Reverse index from user to cids, used by channelsOf and deleteUser.
        m_memberships[m.userId].insert(m.cid);
        m_members[m.cid].push_back(std::move(m));
    }
    q = m_db.exec(QStringLiteral("SELECT cid, user_id, shadow, reason, expires, created_by, created_at FROM chat_channel_bans"));
    while (q.next()) {
        // Aggregate order is cid, user, shadow, reason, expires, created_by and created_at, the
        // same order as the SELECT columns.
        ChannelBan b{q.value(0).toString(), q.value(1).toString(), q.value(2).toBool(), q.value(3).toString(),
                     q.value(4).toString(), q.value(5).toString(), q.value(6).toString()};
        m_bans.insert(banKey(b.cid, b.userId), b);
    }
    q = m_db.exec(QStringLiteral("SELECT kind, user_id, target, expires, created_at, updated_at FROM chat_mutes"));
    while (q.next()) {
        // Mute holds no kind: the kind column chooses the map, and any kind other than "channel"
        // is treated as a user mute.
        Mute m{q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toString(),
               q.value(5).toString()};
        (q.value(0).toString() == QLatin1String("channel") ? m_channelMutes : m_userMutes)[m.userId].push_back(m);
    }
}

// ---- users

const UserRow *Store::user(const QString &id) const {
    // Points into the QHash; the pointer stays valid only until the hash changes, and saveUser and
    // deleteUser both change it.
    auto it = m_users.constFind(id);
    return it == m_users.constEnd() ? nullptr : &*it;
}

std::vector<const UserRow *> Store::users() const {
    std::vector<const UserRow *> out;
    for (const UserRow &u : m_users)
        out.push_back(&u);
    // Sorted by createdAt and then by id, both compared as strings. Seeded users share one
    // timestamp, so "seeded-group-10" sorts before "seeded-group-2".
    std::sort(out.begin(), out.end(), [](auto *a, auto *b) { return a->createdAt != b->createdAt ? a->createdAt < b->createdAt : a->id < b->id; });
    return out;
}

void Store::saveUser(const UserRow &u) {
    // Inserts by id or updates the existing row's columns; the cache entry is replaced with the
    // passed row either way.
    m_db.exec(QStringLiteral(
        "INSERT INTO chat_users(id, role, custom, teams, language, banned, shadow_banned, ban_expires, invisible, "
        "created_at, updated_at, last_active) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(id) DO UPDATE SET role = excluded.role, custom = excluded.custom, teams = excluded.teams, "
        "language = excluded.language, banned = excluded.banned, shadow_banned = excluded.shadow_banned, "
        "ban_expires = excluded.ban_expires, invisible = excluded.invisible, updated_at = excluded.updated_at, "
        "last_active = excluded.last_active"),
        {text(u.id), text(u.role), jsonText(u.custom), jsonText(u.teams), text(u.language), u.banned, u.shadowBanned,
         nullable(u.banExpires), u.invisible, text(u.createdAt), text(u.updatedAt), nullable(u.lastActive)});
    m_users.insert(u.id, u);
}

void Store::deleteUser(const QString &id) {
    // Memberships go first through removeMember, which also updates the member cache. The deletes
    // then cover the user row, mutes the user set, user mutes that target the user, and the user's
    // devices.
    for (const QString &cid : channelsOf(id))
        removeMember(cid, id);
    m_db.exec(QStringLiteral("DELETE FROM chat_users WHERE id = ?"), {id});
    m_db.exec(QStringLiteral("DELETE FROM chat_mutes WHERE user_id = ? OR (kind = 'user' AND target = ?)"), {id, id});
    m_db.exec(QStringLiteral("DELETE FROM chat_devices WHERE user_id = ?"), {id});
    m_users.remove(id);
    m_channelMutes.remove(id);
    m_userMutes.remove(id);
    // Strips mutes aimed at the deleted user from every other user's user-mute list, matching the
    // second half of the SQL above.
    for (auto &list : m_userMutes)
        list.erase(std::remove_if(list.begin(), list.end(), [&](const Mute &m) { return m.target == id; }), list.end());
}

// ---- channels

const ChannelRow *Store::channel(const QString &cid) const {
    auto it = m_channels.constFind(cid);
    return it == m_channels.constEnd() ? nullptr : &*it;
}

// Returned in hash order with no sort, unlike users().
std::vector<const ChannelRow *> Store::channels() const {
    std::vector<const ChannelRow *> out;
    for (const ChannelRow &c : m_channels)
        out.push_back(&c);
    return out;
}

void Store::saveChannel(const ChannelRow &c) {
    // On conflict, type, id, created_by and is_distinct keep their stored values; the other
    // columns are replaced.
    m_db.exec(QStringLiteral(
        "INSERT INTO chat_channels(cid, type, id, custom, created_by, team, is_distinct, frozen, disabled, cooldown, "
        "created_at, updated_at, last_message_at, truncated_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(cid) DO UPDATE SET custom = excluded.custom, team = excluded.team, frozen = excluded.frozen, "
        "disabled = excluded.disabled, cooldown = excluded.cooldown, created_at = excluded.created_at, updated_at = excluded.updated_at, "
        "last_message_at = excluded.last_message_at, truncated_at = excluded.truncated_at"),
        {text(c.cid), text(c.type), text(c.id), jsonText(c.custom), nullable(c.createdBy), text(c.team), c.distinct, c.frozen, c.disabled,
         c.cooldown, text(c.createdAt), text(c.updatedAt), nullable(c.lastMessageAt), nullable(c.truncatedAt)});
    m_channels.insert(c.cid, c);
}

void Store::deleteChannel(const QString &cid) {
    // Reactions go first because their subquery needs the channel's message rows, which the next
    // statement deletes. chat_members and chat_channel_bans are not deleted here; their tables
    // declare ON DELETE CASCADE on the channel.
    m_db.exec(QStringLiteral("DELETE FROM chat_reactions WHERE message_id IN (SELECT id FROM chat_messages WHERE cid = ?)"), {cid});
    m_db.exec(QStringLiteral("DELETE FROM chat_messages WHERE cid = ?"), {cid});
    m_db.exec(QStringLiteral("DELETE FROM chat_mutes WHERE kind = 'channel' AND target = ?"), {cid});
    m_db.exec(QStringLiteral("DELETE FROM chat_channels WHERE cid = ?"), {cid});
    // Clears the reverse index before the member list that lists the affected users is dropped.
    for (const MemberRow &m : m_members.value(cid))
        m_memberships[m.userId].remove(cid);
    m_members.remove(cid);
    for (auto it = m_bans.begin(); it != m_bans.end();)
        it = it->cid == cid ? m_bans.erase(it) : std::next(it);
    for (auto &list : m_channelMutes)
        list.erase(std::remove_if(list.begin(), list.end(), [&](const Mute &m) { return m.target == cid; }), list.end());
    m_channels.remove(cid);
}

// ---- members

const std::vector<MemberRow> &Store::members(const QString &cid) const {
    // A static empty vector lets an unknown cid return a reference that stays valid after the
    // call.
    static const std::vector<MemberRow> none;
    auto it = m_members.constFind(cid);
    return it == m_members.constEnd() ? none : *it;
}

// A linear scan of the channel's members; the result is null when the user is not one of them.
const MemberRow *Store::member(const QString &cid, const QString &userId) const {
    for (const MemberRow &m : members(cid))
        if (m.userId == userId)
            return &m;
    return nullptr;
}

QStringList Store::memberIds(const QString &cid) const {
    QStringList ids;
    for (const MemberRow &m : members(cid))
        ids << m.userId;
    return ids;
}

QList<QString> Store::channelsOf(const QString &userId) const {
    return m_memberships.value(userId).values();
}

void Store::saveMember(const MemberRow &m) {
    auto &list = m_members[m.cid];
    auto it = std::find_if(list.begin(), list.end(), [&](const MemberRow &x) { return x.userId == m.userId; });
    // The position is the member's index in the cached list: a new member of a three-member
    // channel gets 3, while re-saving the member at index 1 writes 1 and keeps that slot. The SQL
    // update never changes position.
    const qint64 position = it == list.end() ? qint64(list.size()) : qint64(it - list.begin());
    m_db.exec(QStringLiteral(
        "INSERT INTO chat_members(cid, user_id, position, channel_role, custom, hidden, hide_messages_before, last_read, "
        "last_read_message_id, unread_messages, created_at, updated_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(cid, user_id) DO UPDATE SET channel_role = excluded.channel_role, custom = excluded.custom, "
        "hidden = excluded.hidden, hide_messages_before = excluded.hide_messages_before, last_read = excluded.last_read, "
        "last_read_message_id = excluded.last_read_message_id, unread_messages = excluded.unread_messages, "
        "created_at = excluded.created_at, updated_at = excluded.updated_at"),
        {text(m.cid), text(m.userId), position, text(m.channelRole), jsonText(m.custom), m.hidden, nullable(m.hideMessagesBefore),
         text(m.lastRead), nullable(m.lastReadMessageId), m.unreadMessages, text(m.createdAt), text(m.updatedAt)});
    if (it == list.end())
        list.push_back(m);
    else
        *it = m;
    // A no-op for an existing member, because the reverse index is a set.
    m_memberships[m.userId].insert(m.cid);
}

void Store::removeMember(const QString &cid, const QString &userId) {
    m_db.exec(QStringLiteral("DELETE FROM chat_members WHERE cid = ? AND user_id = ?"), {cid, userId});
    auto &list = m_members[cid];
    list.erase(std::remove_if(list.begin(), list.end(), [&](const MemberRow &m) { return m.userId == userId; }), list.end());
    m_memberships[userId].remove(cid);
}

// Adds one unread message to each listed member in a single UPDATE. An empty list returns early
// because it would produce "IN ()".
void Store::addUnread(const QString &cid, const QStringList &userIds) {
    if (userIds.isEmpty())
        return;
    // One placeholder per id: three ids give "IN (?,?,?)", bound after cid. A duplicate id still
    // counts once, in SQL and in the cache alike.
    QStringList marks(userIds.size(), QStringLiteral("?"));
    QVariantList binds{cid};
    for (const QString &id : userIds)
        binds << id;
    m_db.exec(QStringLiteral("UPDATE chat_members SET unread_messages = unread_messages + 1 WHERE cid = ? AND user_id IN (%1)")
                  .arg(marks.join(QLatin1Char(','))), binds);
    for (MemberRow &m : m_members[cid])
        if (userIds.contains(m.userId))
            m.unreadMessages += 1;
}

// ---- bans

const ChannelBan *Store::channelBan(const QString &cid, const QString &userId) const {
    auto it = m_bans.constFind(banKey(cid, userId));
    // A ban the expired() check accepts is treated as absent, but it stays in the cache and the
    // table.
    if (it == m_bans.constEnd() || expired(it->expires))
        return nullptr;
    return &*it;
}

void Store::saveChannelBan(const ChannelBan &b) {
    // Replacing by the (cid, user_id) key overwrites every column of an existing ban.
    m_db.exec(QStringLiteral(
        "INSERT OR REPLACE INTO chat_channel_bans(cid, user_id, shadow, reason, expires, created_by, created_at) "
        "VALUES(?, ?, ?, ?, ?, ?, ?)"),
        {text(b.cid), text(b.userId), b.shadow, nullable(b.reason), nullable(b.expires), nullable(b.createdBy), text(b.createdAt)});
    m_bans.insert(banKey(b.cid, b.userId), b);
}

void Store::removeChannelBan(const QString &cid, const QString &userId) {
    m_db.exec(QStringLiteral("DELETE FROM chat_channel_bans WHERE cid = ? AND user_id = ?"), {cid, userId});
    m_bans.remove(banKey(cid, userId));
}

// ---- mutes

namespace {
// Returns a copy holding only the mutes that have not expired; expired entries stay stored.
std::vector<Mute> live(const std::vector<Mute> &list) {
    std::vector<Mute> out;
    std::copy_if(list.begin(), list.end(), std::back_inserter(out), [](const Mute &m) { return !expired(m.expires); });
    return out;
}
void upsertMute(std::vector<Mute> &list, const Mute &mute) {
    // A user's list holds at most one mute per target, matching the table key of kind, user and
    // target.
    auto it = std::find_if(list.begin(), list.end(), [&](const Mute &m) { return m.target == mute.target; });
    if (it == list.end())
        list.push_back(mute);
    else
        *it = mute;
}
void eraseMute(std::vector<Mute> &list, const QString &target) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Mute &m) { return m.target == target; }), list.end());
}
}  // namespace

std::vector<Mute> Store::channelMutes(const QString &userId) const {
    return live(m_channelMutes.value(userId));
}

std::vector<Mute> Store::userMutes(const QString &userId) const {
    return live(m_userMutes.value(userId));
}

// The same expiry check as live(), without building a copy.
bool Store::channelMuted(const QString &userId, const QString &cid) const {
    for (const Mute &m : m_channelMutes.value(userId))
        if (m.target == cid && !expired(m.expires))
            return true;
    return false;
}

void Store::saveChannelMute(const Mute &m) {
    // The kind is fixed in the SQL text; INSERT OR REPLACE on the key of kind, user and target
    // matches upsertMute's replace-by-target.
    m_db.exec(QStringLiteral("INSERT OR REPLACE INTO chat_mutes(kind, user_id, target, expires, created_at, updated_at) "
                             "VALUES('channel', ?, ?, ?, ?, ?)"),
              {text(m.userId), text(m.target), nullable(m.expires), text(m.createdAt), text(m.updatedAt)});
    upsertMute(m_channelMutes[m.userId], m);
}

void Store::removeChannelMute(const QString &userId, const QString &cid) {
    // Deletes by the full key; a missing mute deletes nothing and leaves the list unchanged.
    m_db.exec(QStringLiteral("DELETE FROM chat_mutes WHERE kind = 'channel' AND user_id = ? AND target = ?"), {userId, cid});
    eraseMute(m_channelMutes[userId], cid);
}

void Store::saveUserMute(const Mute &m) {
    m_db.exec(QStringLiteral("INSERT OR REPLACE INTO chat_mutes(kind, user_id, target, expires, created_at, updated_at) "
                             "VALUES('user', ?, ?, ?, ?, ?)"),
              {text(m.userId), text(m.target), nullable(m.expires), text(m.createdAt), text(m.updatedAt)});
    upsertMute(m_userMutes[m.userId], m);
}

void Store::removeUserMute(const QString &userId, const QString &target) {
    // The same as removeChannelMute for user mutes; the target here is a user id, not a cid.
    m_db.exec(QStringLiteral("DELETE FROM chat_mutes WHERE kind = 'user' AND user_id = ? AND target = ?"), {userId, target});
    eraseMute(m_userMutes[userId], target);
}

}  // namespace dev::chat
