// The chat store's SQL-only records: messages, reactions, devices and uploaded files.

#include "chat_store.h"
#include "chat_store_sql.h"

namespace dev::chat {

using namespace sql;

// ---- messages

MessageRow Store::readMessage(const QSqlQuery &q) {
    // Columns are read by position in kMessageColumns order, from seq at 0 to text_updated_at at
    // 23. Every SELECT passed here must start with kMessageColumns, so adding a column means
    // changing both the constant and these indexes.
    MessageRow m;
    m.seq = q.value(0).toLongLong();
    m.id = q.value(1).toString();
    m.cid = q.value(2).toString();
    m.userId = q.value(3).toString();
    m.type = q.value(4).toString();
    m.text = q.value(5).toString();
    m.parentId = q.value(6).toString();
    m.showInChannel = q.value(7).toBool();
    m.quotedMessageId = q.value(8).toString();
    // parseJson gets an empty array or object as its fallback, so these fields always hold JSON of
    // the expected kind.
    m.attachments = parseJson(q.value(9).toString(), Json::array());
    m.mentionedUsers = parseJson(q.value(10).toString(), Json::array());
    m.custom = parseJson(q.value(11).toString(), Json::object());
    m.pinned = q.value(12).toBool();
    m.pinnedAt = q.value(13).toString();
    m.pinnedBy = q.value(14).toString();
    m.pinExpires = q.value(15).toString();
    m.silent = q.value(16).toBool();
    m.shadowed = q.value(17).toBool();
    m.replyCount = q.value(18).toLongLong();
    m.deletedReplyCount = q.value(19).toLongLong();
    m.createdAt = q.value(20).toString();
    m.updatedAt = q.value(21).toString();
    m.deletedAt = q.value(22).toString();
    m.textUpdatedAt = q.value(23).toString();
    return m;
}

std::vector<MessageRow> Store::selectMessages(const QString &sql, const QVariantList &binds) {
    std::vector<MessageRow> out;
    // m_db.each calls the lambda once per result row, so rows come out in the statement's ORDER BY
    // order.
    m_db.each(sql, binds, [&](const QSqlQuery &q) { out.push_back(readMessage(q)); });
    return out;
}

std::optional<MessageRow> Store::message(const QString &id) {
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT %1 FROM chat_messages WHERE id = ?").arg(QLatin1String(kMessageColumns)), {id});
    if (!q.next())
        return std::nullopt;
    return readMessage(q);
}

// seq is not in the column list. It is filled in from the new row's last insert id once the insert
// has run, which is why the row is taken by non-const reference.
void Store::insertMessage(MessageRow &m) {
    // Required text columns bind through text(), which turns a null QString into an empty string.
    // Optional columns bind through nullable(), which turns empty text into SQL NULL.
    QSqlQuery q = m_db.exec(QStringLiteral(
        "INSERT INTO chat_messages(id, cid, user_id, type, text, parent_id, show_in_channel, quoted_message_id, attachments, "
        "mentioned_users, custom, pinned, pinned_at, pinned_by, pin_expires, silent, shadowed, reply_count, "
        "deleted_reply_count, created_at, updated_at, deleted_at, text_updated_at) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {text(m.id), text(m.cid), text(m.userId), text(m.type), text(m.text), nullable(m.parentId), m.showInChannel, nullable(m.quotedMessageId),
         jsonText(m.attachments), jsonText(m.mentionedUsers), jsonText(m.custom), m.pinned, nullable(m.pinnedAt),
         nullable(m.pinnedBy), nullable(m.pinExpires), m.silent, m.shadowed, m.replyCount, m.deletedReplyCount,
         text(m.createdAt), text(m.updatedAt), nullable(m.deletedAt), nullable(m.textUpdatedAt)});
    m.seq = q.lastInsertId().toLongLong();
}

void Store::updateMessage(const MessageRow &m) {
    // id, cid, user_id, parent_id, created_at and seq are not in the SET list, so those fields of
    // the row cannot be changed through this method.
    m_db.exec(QStringLiteral(
        "UPDATE chat_messages SET type = ?, text = ?, show_in_channel = ?, quoted_message_id = ?, attachments = ?, "
        "mentioned_users = ?, custom = ?, pinned = ?, pinned_at = ?, pinned_by = ?, pin_expires = ?, silent = ?, "
        "shadowed = ?, reply_count = ?, deleted_reply_count = ?, updated_at = ?, deleted_at = ?, text_updated_at = ? "
        "WHERE id = ?"),
        {text(m.type), text(m.text), m.showInChannel, nullable(m.quotedMessageId), jsonText(m.attachments), jsonText(m.mentionedUsers),
         jsonText(m.custom), m.pinned, nullable(m.pinnedAt), nullable(m.pinnedBy), nullable(m.pinExpires), m.silent,
         m.shadowed, m.replyCount, m.deletedReplyCount, text(m.updatedAt), nullable(m.deletedAt), nullable(m.textUpdatedAt), text(m.id)});
}

void Store::hardDeleteMessage(const QString &id) {
    // Reactions go first, both the message's own and those of its direct replies. The subquery
    // needs the reply rows to still exist. Replies of replies (parent_id pointing at a reply) are
    // not covered.
    m_db.exec(QStringLiteral("DELETE FROM chat_reactions WHERE message_id = ? OR message_id IN "
                             "(SELECT id FROM chat_messages WHERE parent_id = ?)"), {id, id});
    m_db.exec(QStringLiteral("DELETE FROM chat_messages WHERE id = ? OR parent_id = ?"), {id, id});
}

Store::MessageKey Store::keyOf(const QString &messageId) {
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT created_at, seq FROM chat_messages WHERE id = ?"), {messageId});
    // An unknown cursor sorts before every message: nothing is older, everything newer.
    if (!q.next())
        return {QStringLiteral(""), -1};
    // The key is the pair that page() compares against, so two messages with the same created_at
    // still have a strict order through seq.
    return {q.value(0).toString(), q.value(1).toLongLong()};
}

namespace {
// Times from clients come in any RFC 3339 form; stored ones in one form that sorts as text.
QString storedTime(const QString &time) {
    // If the time does not parse, the raw input is compared as text.
    const QDateTime parsed = parseIsoTime(time);
    return parsed.isValid() ? isoTime(parsed) : time;
}
}  // namespace

// Messages are ordered by creation time, ties by insertion; id cursors compare on both.
std::vector<MessageRow> Store::page(const QString &where, QVariantList binds, const MessagePage &p) {
    // The where text carries its own placeholders, bound from binds. Cursor conditions and then
    // LIMIT are appended, so the bind order must be binds, then more, then the limit.
    const QString select = QStringLiteral("SELECT %1 FROM chat_messages WHERE %2").arg(QLatin1String(kMessageColumns), where);
    auto run = [&](const QString &extra, QVariantList more, bool newestFirst, int limit) {
        QVariantList all = binds;
        all.append(more);
        all.append(limit);
        // Without a lower bound the newest rows are wanted, so the query runs DESC and the result
        // is reversed. Example: 100 messages, idLt at message 50, limit 10: DESC returns 49 down
        // to 40, and the caller gets 40..49, oldest first.
        auto rows = selectMessages(select + extra + (newestFirst ? QStringLiteral(" ORDER BY created_at DESC, seq DESC LIMIT ?")
                                                                 : QStringLiteral(" ORDER BY created_at ASC, seq ASC LIMIT ?")), all);
        if (newestFirst)
            std::reverse(rows.begin(), rows.end());
        return rows;
    };
    QString extra;
    QVariantList more;
    auto byKey = [&](const char *op, const QString &id) {
        const MessageKey key = keyOf(id);
        // SQLite compares the two row values field by field: created_at first, with seq deciding
        // ties.
        extra += QStringLiteral(" AND (created_at, seq) %1 (?, ?)").arg(QLatin1String(op));
        more << key.createdAt << key.seq;
    };
    auto byTime = [&](const char *op, const QString &time) {
        extra += QStringLiteral(" AND created_at %1 ?").arg(QLatin1String(op));
        more << storedTime(time);
    };
    // Around a cursor, up to limit/2 older rows come from strictly before it. The cursor message
    // itself and newer ones fill the rest. Example: limit 25 with only 5 older messages gives 5
    // before and up to 20 after.
    if (!p.idAround.isEmpty() || !p.createdAround.isEmpty()) {
        auto around = [&](const char *op) {
            extra.clear();
            more.clear();
            if (!p.idAround.isEmpty())
                byKey(op, p.idAround);
            else
                byTime(op, p.createdAround);
        };
        around("<");
        // around() clears extra and more before each call, so the older and newer halves do not
        // share conditions.
        auto before = run(extra, more, true, p.limit / 2);
        around(">=");
        auto after = run(extra, more, false, p.limit - int(before.size()));
        before.insert(before.end(), after.begin(), after.end());
        return before;
    }
    // Upper bounds keep the newest-first order; any lower bound switches to ascending from that
    // bound. All given conditions are ANDed, and each byKey or byTime call appends its condition
    // and its bind values together, so their order stays matched.
    bool newestFirst = true;
    if (!p.idLt.isEmpty()) byKey("<", p.idLt);
    if (!p.idLte.isEmpty()) byKey("<=", p.idLte);
    if (!p.idGt.isEmpty()) { byKey(">", p.idGt); newestFirst = false; }
    if (!p.idGte.isEmpty()) { byKey(">=", p.idGte); newestFirst = false; }
    if (!p.createdBefore.isEmpty()) byTime("<", p.createdBefore);
    if (!p.createdBeforeOrEqual.isEmpty()) byTime("<=", p.createdBeforeOrEqual);
    if (!p.createdAfter.isEmpty()) { byTime(">", p.createdAfter); newestFirst = false; }
    if (!p.createdAfterOrEqual.isEmpty()) { byTime(">=", p.createdAfterOrEqual); newestFirst = false; }
    return run(extra, more, newestFirst, p.limit);
}

std::vector<MessageRow> Store::channelMessages(const QString &cid, const MessagePage &p, const QString &notBefore) {
    // Thread replies appear only when they were posted with show_in_channel.
    QString where = QStringLiteral("cid = ? AND (parent_id IS NULL OR show_in_channel = 1)");
    QVariantList binds{cid};
    if (!notBefore.isEmpty()) {
        where += QStringLiteral(" AND created_at > ?");
        binds << notBefore;
    }
    return page(where, binds, p);
}

std::vector<MessageRow> Store::replies(const QString &parentId, const MessagePage &p) {
    // Only rows whose parent_id is the given id; the parent message itself is not returned.
    return page(QStringLiteral("parent_id = ?"), {parentId}, p);
}

std::vector<MessageRow> Store::pinnedMessages(const QString &cid, int limit) {
    // Pin expiry is checked in C++ against the current time, so twice the limit is fetched to
    // leave room for expired pins that get filtered out.
    auto rows = selectMessages(
        QStringLiteral("SELECT %1 FROM chat_messages WHERE cid = ? AND pinned = 1 AND type <> 'deleted' ORDER BY pinned_at DESC LIMIT ?")
            .arg(QLatin1String(kMessageColumns)), {cid, limit * 2});
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const MessageRow &m) { return expired(m.pinExpires); }), rows.end());
    // After filtering, at most limit rows are kept, still ordered by pinned_at, newest first.
    if (int(rows.size()) > limit)
        rows.resize(limit);
    return rows;
}

std::vector<MessageRow> Store::searchableMessages(const QStringList &cids) {
    std::vector<MessageRow> out;
    for (const QString &cid : cids) {
        // Runs one query per channel. Messages at or before the channel's truncatedAt are left
        // out. A channel that is not in memory binds text() of a null string in place of a
        // truncation time.
        const ChannelRow *c = channel(cid);
        auto rows = selectMessages(
            QStringLiteral("SELECT %1 FROM chat_messages WHERE cid = ? AND type NOT IN ('deleted', 'system') AND created_at > ?")
                .arg(QLatin1String(kMessageColumns)), {cid, text(c ? c->truncatedAt : QString())});
        std::move(rows.begin(), rows.end(), std::back_inserter(out));
    }
    return out;
}

qint64 Store::countUnread(const QString &cid, const QString &userId, const QString &since) {
    // An unread message must be regular, not silent, not shadowed, not the user's own, and visible
    // in the channel. since is exclusive. A missing scalar counts as 0.
    return m_db.scalar(QStringLiteral(
        "SELECT COUNT(*) FROM chat_messages WHERE cid = ? AND user_id <> ? AND created_at > ? AND type = 'regular' "
        "AND silent = 0 AND shadowed = 0 AND (parent_id IS NULL OR show_in_channel = 1)"), {cid, userId, since})
        .value_or(0).toLongLong();
}

std::optional<MessageRow> Store::lastMessage(const QString &cid) {
    // Uses the same visibility rule as channelMessages, with seq breaking ties between equal
    // creation times.
    QSqlQuery q = m_db.exec(QStringLiteral(
        "SELECT %1 FROM chat_messages WHERE cid = ? AND (parent_id IS NULL OR show_in_channel = 1) "
        "ORDER BY created_at DESC, seq DESC LIMIT 1")
        .arg(QLatin1String(kMessageColumns)), {cid});
    if (!q.next())
        return std::nullopt;
    return readMessage(q);
}

QStringList Store::threadParticipants(const QString &parentId) {
    QStringList ids;
    QSqlQuery q = m_db.exec(QStringLiteral(
        "SELECT user_id FROM chat_messages WHERE id = ? OR parent_id = ? GROUP BY user_id ORDER BY MIN(seq)"), {parentId, parentId});
    while (q.next())
        ids << q.value(0).toString();
    return ids;
}

void Store::truncate(const QString &cid, const QString &before, bool hard) {
    // With hard false nothing is deleted here. The rows stay, and reading only past the truncation
    // is left to the notBefore argument of channelMessages.
    if (hard) {
        // before is inclusive (<=). Reactions are deleted before their messages so the subquery
        // can still find the message ids.
        m_db.exec(QStringLiteral("DELETE FROM chat_reactions WHERE message_id IN (SELECT id FROM chat_messages WHERE cid = ? AND created_at <= ?)"), {cid, before});
        m_db.exec(QStringLiteral("DELETE FROM chat_messages WHERE cid = ? AND created_at <= ?"), {cid, before});
    }
}

// ---- reactions

namespace {
std::vector<ReactionRow> selectReactions(Database &db, const QString &where, const QVariantList &binds) {
    std::vector<ReactionRow> out;
    // where is appended right after the table name, so it must start with WHERE (or be an ORDER BY
    // clause).
    db.each(QStringLiteral("SELECT message_id, user_id, type, score, custom, created_at, updated_at FROM chat_reactions ") + where,
            binds, [&](const QSqlQuery &q) {
                ReactionRow r;
                r.messageId = q.value(0).toString();
                r.userId = q.value(1).toString();
                r.type = q.value(2).toString();
                r.score = q.value(3).toLongLong();
                r.custom = parseJson(q.value(4).toString(), Json::object());
                r.createdAt = q.value(5).toString();
                r.updatedAt = q.value(6).toString();
                out.push_back(std::move(r));
            });
    return out;
}
}  // namespace

std::vector<ReactionRow> Store::reactions(const QString &messageId, int limit, int offset) {
    // The default limit of -1 means no limit in SQLite, so all reactions are returned starting at
    // offset.
    return selectReactions(m_db, QStringLiteral("WHERE message_id = ? ORDER BY created_at DESC LIMIT ? OFFSET ?"),
                           {messageId, limit, offset});
}

QHash<QString, std::vector<ReactionRow>> Store::reactionsOf(const QStringList &messageIds) {
    // The ids go in as one JSON array, so the statement's text stays the same.
    QHash<QString, std::vector<ReactionRow>> out;
    if (messageIds.isEmpty())
        return out;
    Json ids = Json::array();
    for (const QString &id : messageIds)
        ids.push_back(id.toStdString());
    // json_each expands the bound array into rows, so any number of ids fits in one placeholder.
    for (ReactionRow &r : selectReactions(m_db, QStringLiteral("WHERE message_id IN (SELECT value FROM json_each(?)) "
                                                               "ORDER BY created_at DESC"), {jsonText(ids)}))
        out[r.messageId].push_back(std::move(r));
    return out;
}

std::vector<ReactionRow> Store::reactionsBy(const QString &messageId, const QString &userId) {
    return selectReactions(m_db, QStringLiteral("WHERE message_id = ? AND user_id = ? ORDER BY created_at DESC"),
                           {messageId, userId});
}

void Store::saveReaction(const ReactionRow &r) {
    // A user has at most one reaction of each type on a message, assuming a unique constraint on
    // those three columns, which the ON CONFLICT target relies on. Reacting again keeps the first
    // created_at and replaces score, custom and updated_at.
    m_db.exec(QStringLiteral(
        "INSERT INTO chat_reactions(message_id, user_id, type, score, custom, created_at, updated_at) VALUES(?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(message_id, user_id, type) DO UPDATE SET score = excluded.score, custom = excluded.custom, "
        "updated_at = excluded.updated_at"),
        {text(r.messageId), text(r.userId), text(r.type), r.score, jsonText(r.custom), text(r.createdAt), text(r.updatedAt)});
}

void Store::removeReaction(const QString &messageId, const QString &userId, const QString &type) {
    m_db.exec(QStringLiteral("DELETE FROM chat_reactions WHERE message_id = ? AND user_id = ? AND type = ?"), {messageId, userId, type});
}

void Store::removeReactionsBy(const QString &messageId, const QString &userId) {
    // Removes every type of reaction this user left on the message.
    m_db.exec(QStringLiteral("DELETE FROM chat_reactions WHERE message_id = ? AND user_id = ?"), {messageId, userId});
}

// ---- devices

std::vector<DeviceRow> Store::devices(const QString &userId) {
    std::vector<DeviceRow> out;
    // Devices are listed oldest first.
    QSqlQuery q = m_db.exec(QStringLiteral(
        "SELECT id, user_id, push_provider, push_provider_name, created_at FROM chat_devices WHERE user_id = ? ORDER BY created_at"), {userId});
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toString()});
    return out;
}

std::optional<DeviceRow> Store::device(const QString &id) {
    QSqlQuery q = m_db.exec(QStringLiteral(
        "SELECT id, user_id, push_provider, push_provider_name, created_at FROM chat_devices WHERE id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return DeviceRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toString()};
}

void Store::saveDevice(const DeviceRow &d) {
    // A row with the same id is replaced whole, so user_id and created_at are overwritten too. Any
    // ownership check happens before the call (see UserOps::addDevice).
    m_db.exec(QStringLiteral("INSERT OR REPLACE INTO chat_devices(id, user_id, push_provider, push_provider_name, created_at) "
                             "VALUES(?, ?, ?, ?, ?)"),
              {text(d.id), text(d.userId), text(d.pushProvider), nullable(d.pushProviderName), text(d.createdAt)});
}

void Store::removeDevice(const QString &id) {
    m_db.exec(QStringLiteral("DELETE FROM chat_devices WHERE id = ?"), {id});
}

// ---- files

void Store::saveFile(const FileRow &f) {
    m_db.exec(QStringLiteral("INSERT INTO chat_files(id, cid, user_id, kind, name, content_type, data, created_at) "
                             "VALUES(?, ?, ?, ?, ?, ?, ?, ?)"),
              {text(f.id), nullable(f.cid), text(f.userId), text(f.kind), text(f.name), text(f.contentType), f.data, text(f.createdAt)});
}

std::optional<FileRow> Store::file(const QString &id) {
    QSqlQuery q = m_db.exec(QStringLiteral(
        "SELECT id, cid, user_id, kind, name, content_type, data, created_at FROM chat_files WHERE id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    // FileRow's members put createdAt before data, so columns 7 and 6 are read in that order.
    FileRow f{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
              q.value(4).toString(), q.value(5).toString(), q.value(7).toString(), q.value(6).toByteArray()};
    return f;
}

void Store::removeFile(const QString &id) {
    m_db.exec(QStringLiteral("DELETE FROM chat_files WHERE id = ?"), {id});
}

}  // namespace dev::chat
