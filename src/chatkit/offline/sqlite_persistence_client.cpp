/*
 * Keeps a chat client's offline state in one SQLite file per user, doing all database work on a
 * single pooled thread so that batches and reads run in the order they were queued. The public
 * coroutines post jobs to that thread through onWorker and resume when they finish, turning any
 * exception into a ChatError; write instead queues a job that only logs its failure. The Worker
 * owns the connection: it opens and checks the file, rebuilding it from salvaged outbox rows when
 * unusable, applies each batch in one transaction, and decodes rows back into channel states,
 * drafts and outbox messages, skipping rows that no longer decode.
 */
#include "chatkit/offline/sqlite_persistence_client.h"

#include "chatkit/core/error.h"
#include "chatkit/core/log.h"
#include "chatkit/offline/sqlite_db.h"
#include "chatkit/wire/decoder.h"
#include "chatkit/wire/encoder.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent>

namespace chatkit {

namespace {

// The layout below; a file that says it has a newer one is set aside, never read.
constexpr int kSchemaVersion = 1;

// WAL with normal syncing: a committed write survives the program being killed (not
// always a power cut, which costs at most the last moments of a cache).
const char *const kSchema = R"(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
CREATE TABLE IF NOT EXISTS channels(cid TEXT PRIMARY KEY, data TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS messages(id TEXT PRIMARY KEY, cid TEXT NOT NULL, created_at INTEGER NOT NULL,
                                    data TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS messages_by_channel ON messages(cid, created_at);
CREATE TABLE IF NOT EXISTS members(cid TEXT NOT NULL, user_id TEXT NOT NULL, position INTEGER NOT NULL,
                                   data TEXT NOT NULL, PRIMARY KEY(cid, user_id));
CREATE TABLE IF NOT EXISTS reads(cid TEXT NOT NULL, user_id TEXT NOT NULL, data TEXT NOT NULL,
                                 PRIMARY KEY(cid, user_id));
CREATE TABLE IF NOT EXISTS users(id TEXT PRIMARY KEY, data TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS channel_queries(query_key TEXT NOT NULL, position INTEGER NOT NULL, cid TEXT NOT NULL,
                                           PRIMARY KEY(query_key, cid));
CREATE TABLE IF NOT EXISTS outbox(id TEXT PRIMARY KEY, cid TEXT NOT NULL, created_at INTEGER NOT NULL,
                                  data TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS drafts(cid TEXT NOT NULL, parent_id TEXT NOT NULL, data TEXT NOT NULL,
                                  PRIMARY KEY(cid, parent_id));
)";

std::string dump(const Json &j) {
    return j.dump();
}

Json encodeDraft(const Draft &d) {
    Json j = {{"text", d.text.toStdString()}, {"updated_at", formatTimestamp(d.updatedAt)}};
    if (d.quotedMessage)
        j["quoted_message"] = encode::message(*d.quotedMessage);
    return j;
}

// Runs `work` on the store's thread; its exception comes back as a ChatError here.
template <typename Work>
auto onWorker(QThreadPool *pool, Work work) -> QFuture<std::pair<decltype(work()), QString>> {
    using Result = decltype(work());
    // The result and the error travel together as a pair because the exception is caught on the
    // worker thread; on failure the result is default-built and only the text matters.
    return QtConcurrent::run(pool, [work = std::move(work)]() mutable -> std::pair<Result, QString> {
        try {
            return {work(), QString()};
        } catch (const std::exception &e) {
            return {Result{}, QString::fromUtf8(e.what())};
        }
    });
}

template <typename T>
T unwrap(std::pair<T, QString> result) {
    // An empty error text means success; anything else becomes a client-kind ChatError carrying
    // the worker's message.
    if (!result.second.isEmpty())
        throw ChatError(ChatError::Kind::Client, QStringLiteral("offline store: ") + result.second);
    return std::move(result.first);
}

}  // namespace

// Holds the connection and decoder that only the pool's single thread touches; tasks capture it by
// shared pointer, so it stays alive while any queued job still refers to it.
struct SqlitePersistenceClient::Worker {
    sqlite::Database db;
    Decoder decoder;

    // Opens the store at `path`. A file that is not a readable store of this layout (not
    // a database, damaged, or of a newer version) is set aside and a new one begun, with
    // the unsent messages that could still be read from the old one.
    void open(const QString &path) {
        try {
            openChecked(path);
            return;
        } catch (const std::exception &e) {
            // The handle is closed before the file is copied and renamed, so neither works on a
            // file still held open here.
            db.close();
            const QList<QByteArray> unsent = salvageOutbox(path);
            const QString aside = setAside(path);
            qCWarning(lcChat).noquote() << "the offline store" << QFileInfo(path).fileName() << "was unusable ("
                                        << e.what() << "); set aside as" << QFileInfo(aside).fileName()
                                        << "and begun anew with" << unsent.size() << "unsent messages recovered";
            // If the fresh file also fails its checks, this exception is not caught and leaves
            // open, reaching the caller of connect.
            openChecked(path);
            db.exec("BEGIN");
            // Recovered rows are stored as read rather than re-encoded, all inside one
            // transaction; a row that no longer decodes or lacks an id or channel is dropped.
            sqlite::Statement put(db.handle(), "INSERT OR REPLACE INTO outbox(id, cid, created_at, data) VALUES(?, ?, ?, ?)");
            for (const QByteArray &row : unsent) {
                try {
                    const Message m = decoder.messageRecord(row);
                    if (!m.id.isEmpty() && !m.cid.isEmpty())
                        put.bind(1, m.id).bind(2, m.cid).bind(3, m.createdAt).bind(4, row.toStdString()).run();
                } catch (const ChatError &) {
                }
            }
            db.exec("COMMIT");
        }
    }

    void openChecked(const QString &path) {
        db.open(path);
        // Each statement ends before the next: the journal mode changes only outside a read.
        qint64 found = 0;
        {
            sqlite::Statement version(db.handle(), "PRAGMA user_version");
            // A new, empty file reports version 0, so it passes the check below and then gets the
            // schema.
            found = version.step() ? version.integer(0) : 0;
        }
        if (found > kSchemaVersion)
            throw std::runtime_error("its layout is of a newer version (" + std::to_string(found) + ")");
        // A damaged file is found now, not by a read that fails later for good.
        QString verdict;
        {
            sqlite::Statement check(db.handle(), "PRAGMA quick_check(1)");
            // quick_check(1) stops at the first problem and yields the single row ok when it finds
            // none; an empty answer is taken as ok.
            verdict = check.step() ? check.text(0) : QStringLiteral("ok");
        }
        if (verdict != QLatin1String("ok"))
            throw std::runtime_error("it is damaged: " + verdict.toStdString());
        // Every table and index in the schema is created only if it does not exist, so running it
        // on an existing store of this layout leaves its data untouched.
        db.exec(kSchema);
        db.exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    }

    // The outbox rows of an unusable file, as far as they read; never throws. Read from a
    // copy: a file cut short reads as damaged throughout unless its missing pages are
    // there, so the copy gets them back as zeros.
    static QList<QByteArray> salvageOutbox(const QString &path) {
        QList<QByteArray> rows;
        const QString copy = path + QStringLiteral(".salvage");
        // Leftover copies from an earlier salvage are removed first, so the copy and its journal
        // come from the same moment.
        const QStringList suffixes = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};
        for (const QString &suffix : suffixes)
            QFile::remove(copy + suffix);
        if (!QFile::copy(path, copy))
            return rows;
        // The journal is copied too, so rows committed but not yet checkpointed into the main file
        // are seen; a failure here is ignored, as the main file alone may still read.
        QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
        padToHeaderSize(copy);
        sqlite3 *h = nullptr;
        const QByteArray file = copy.toUtf8();
        // Opened without CREATE, as the copy already exists; any failure below simply ends with
        // fewer rows.
        if (sqlite3_open_v2(file.constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt *q = nullptr;
            if (sqlite3_prepare_v2(h, "SELECT data FROM outbox", -1, &q, nullptr) == SQLITE_OK) {
                while (sqlite3_step(q) == SQLITE_ROW) {
                    const auto *data = static_cast<const char *>(sqlite3_column_blob(q, 0));
                    if (data)
                        rows.append(QByteArray(data, sqlite3_column_bytes(q, 0)));
                }
            }
            sqlite3_finalize(q);
        }
        // Closing a null handle is a harmless no-op in SQLite, so this also covers an open that
        // gave none.
        sqlite3_close_v2(h);
        for (const QString &suffix : suffixes)
            QFile::remove(copy + suffix);
        return rows;
    }

    // Grows a database file to the size its header gives (page size times page count).
    static void padToHeaderSize(const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return;
        const QByteArray header = file.read(100);
        if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3")))
            return;
        const auto byte = [&header](int i) { return static_cast<quint32>(static_cast<quint8>(header[i])); };
        // The page size is a big-endian 16-bit value at offset 16, where 1 stands for 65536; the
        // page count is a big-endian 32-bit value at offset 28. For example 4096-byte pages and 10
        // pages give 40960 bytes.
        quint32 pageSize = (byte(16) << 8) | byte(17);
        if (pageSize == 1)
            pageSize = 65536;
        const quint32 pages = (byte(28) << 24) | (byte(29) << 16) | (byte(30) << 8) | byte(31);
        const qint64 size = qint64(pageSize) * pages;
        // The file only grows, and a header claiming 4 GiB or more is ignored, so a damaged count
        // cannot produce a huge file.
        if (size > file.size() && size < (qint64(1) << 32))
            file.resize(size);
    }

    // Moves the file and its journal aside under a name with the time; returns the new name.
    static QString setAside(const QString &path) {
        // Milliseconds in the stamp keep two set-asides in quick succession from colliding on one
        // name.
        const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        const QString aside = path + QStringLiteral(".unusable-") + stamp;
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            if (!QFileInfo::exists(path + suffix))
                continue;
            if (!QFile::rename(path + suffix, aside + suffix))
                QFile::remove(path + suffix);  // cannot keep it: at least do not read it again
        }
        return aside;
    }

    void apply(const PersistenceBatch &b) {
        // With no open store the batch is dropped without an error.
        if (!db.isOpen())
            return;
        sqlite3 *h = db.handle();
        // The whole batch is one transaction: any throw below rolls every change of it back and
        // rethrows to the caller.
        db.exec("BEGIN");
        try {
            sqlite::Statement channel(h, "INSERT OR REPLACE INTO channels(cid, data) VALUES(?, ?)");
            sqlite::Statement message(h, "INSERT OR REPLACE INTO messages(id, cid, created_at, data) VALUES(?, ?, ?, ?)");
            sqlite::Statement clearMembers(h, "DELETE FROM members WHERE cid = ?");
            // Parameters 1 and 2 are reused by number inside the subqueries and ?3 is the data. A
            // member already in the channel keeps its position; a new one goes one past the
            // channel's highest, 0 for the first: with positions 0, 1, 2 stored, a new member gets
            // 3.
            sqlite::Statement member(h,
                                     "INSERT OR REPLACE INTO members(cid, user_id, position, data) VALUES(?, ?, "
                                     "COALESCE((SELECT position FROM members WHERE cid = ?1 AND user_id = ?2), "
                                     "(SELECT COALESCE(MAX(position) + 1, 0) FROM members WHERE cid = ?1)), ?3)");
            sqlite::Statement read(h, "INSERT OR REPLACE INTO reads(cid, user_id, data) VALUES(?, ?, ?)");
            sqlite::Statement user(h, "INSERT OR REPLACE INTO users(id, data) VALUES(?, ?)");
            auto putMessage = [&](const Message &m) {
                // Messages lacking an id or a channel are skipped as well as unsent ones.
                if (m.id.isEmpty() || m.cid.isEmpty() || m.status != Message::Status::Sent)
                    return;  // unsent messages live in the outbox
                message.bind(1, m.id).bind(2, m.cid).bind(3, m.createdAt).bind(4, dump(encode::message(m))).run();
            };
            auto putMember = [&](const QString &cid, const Member &m) {
                member.bind(1, cid).bind(2, m.id()).bind(3, dump(encode::member(m))).run();
            };
            auto putRead = [&](const QString &cid, const Read &r) {
                if (r.user)
                    read.bind(1, cid).bind(2, r.user->id).bind(3, dump(encode::read(r))).run();
            };
            for (const ChannelStateData &s : b.channelStates) {
                channel.bind(1, s.channel.cid).bind(2, dump(encode::channel(s.channel))).run();
                for (const Message &m : s.messages)
                    putMessage(m);
                // A state with no members leaves the stored members alone; a non-empty list
                // replaces them all, so positions restart at 0 in the list's order.
                if (!s.members.isEmpty()) {
                    clearMembers.bind(1, s.channel.cid).run();
                    for (const Member &m : s.members)
                        putMember(s.channel.cid, m);
                }
                for (const Read &r : s.reads)
                    putRead(s.channel.cid, r);
            }
            for (const ChannelData &c : b.channels)
                channel.bind(1, c.cid).bind(2, dump(encode::channel(c))).run();
            for (const Message &m : b.messages)
                putMessage(m);
            // Deletions of messages, members and channels run after their upserts, so something
            // both added and deleted in one batch ends deleted.
            sqlite::Statement deleteMessage(h, "DELETE FROM messages WHERE id = ?");
            for (const QString &id : b.deletedMessageIds)
                deleteMessage.bind(1, id).run();
            // Members and their channels are paired by index; entries past the end of the shorter
            // list are ignored.
            for (qsizetype i = 0; i < b.members.size() && i < b.memberCids.size(); ++i)
                putMember(b.memberCids[i], b.members[i]);
            sqlite::Statement removeMember(h, "DELETE FROM members WHERE cid = ? AND user_id = ?");
            for (const auto &[cid, userId] : b.removedMembers)
                removeMember.bind(1, cid).bind(2, userId).run();
            for (qsizetype i = 0; i < b.reads.size() && i < b.readCids.size(); ++i)
                putRead(b.readCids[i], b.reads[i]);
            for (const UserPtr &u : b.users)
                if (u)
                    user.bind(1, u->id).bind(2, dump(encode::user(*u))).run();
            for (const QString &cid : b.deletedChannels) {
                // Deleting a channel clears its rows from these five tables, including every query
                // answer listing it; its outbox messages and drafts stay.
                for (const char *sql : {"DELETE FROM channels WHERE cid = ?", "DELETE FROM messages WHERE cid = ?",
                                        "DELETE FROM members WHERE cid = ?", "DELETE FROM reads WHERE cid = ?",
                                        "DELETE FROM channel_queries WHERE cid = ?"})
                    sqlite::Statement(h, sql).bind(1, cid).run();
            }
            for (const auto &q : b.queries) {
                qint64 position = 0;
                // A replacing page clears the key's list and numbers from 0; an appended page
                // continues after the highest position. A first page of three channels gets 0, 1,
                // 2 and a next page of two gets 3 and 4; a channel already listed under the key
                // moves to its new position, as the replace works on key and cid.
                if (q.replace) {
                    sqlite::Statement(h, "DELETE FROM channel_queries WHERE query_key = ?").bind(1, q.key).run();
                } else {
                    sqlite::Statement max(h, "SELECT COALESCE(MAX(position) + 1, 0) FROM channel_queries WHERE query_key = ?");
                    max.bind(1, q.key);
                    if (max.step())
                        position = max.integer(0);
                }
                sqlite::Statement put(h, "INSERT OR REPLACE INTO channel_queries(query_key, position, cid) VALUES(?, ?, ?)");
                for (const QString &cid : q.cids)
                    put.bind(1, q.key).bind(2, position++).bind(3, cid).run();
            }
            sqlite::Statement outboxPut(h, "INSERT OR REPLACE INTO outbox(id, cid, created_at, data) VALUES(?, ?, ?, ?)");
            for (const Message &m : b.outboxAdded)
                outboxPut.bind(1, m.id).bind(2, m.cid).bind(3, m.createdAt).bind(4, dump(encode::message(m))).run();
            sqlite::Statement outboxDelete(h, "DELETE FROM outbox WHERE id = ?");
            for (const QString &id : b.outboxRemoved)
                outboxDelete.bind(1, id).run();
            // Forgetting runs before the upserts, so one batch can clear every draft and still
            // store new ones.
            if (b.forgetDrafts)
                db.exec("DELETE FROM drafts");
            sqlite::Statement draftPut(h, "INSERT OR REPLACE INTO drafts(cid, parent_id, data) VALUES(?, ?, ?)");
            sqlite::Statement draftDelete(h, "DELETE FROM drafts WHERE cid = ? AND parent_id = ?");
            for (const Draft &d : b.drafts) {
                if (d.isEmpty())
                    draftDelete.bind(1, d.cid).bind(2, d.parentId).run();
                else
                    draftPut.bind(1, d.cid).bind(2, d.parentId).bind(3, dump(encodeDraft(d))).run();
            }
            db.exec("COMMIT");
        } catch (...) {
            db.exec("ROLLBACK");
            throw;
        }
    }

    std::optional<ChannelStateData> readChannel(const QString &cid, int messageLimit) {
        sqlite3 *h = db.handle();
        sqlite::Statement channel(h, "SELECT data FROM channels WHERE cid = ?");
        channel.bind(1, cid);
        // An unknown channel gives no state rather than an empty one.
        if (!channel.step())
            return std::nullopt;
        ChannelStateData state;
        try {
            state.channel = decoder.channelRecord(channel.bytes(0));
        } catch (const ChatError &) {
            return std::nullopt;  // an unreadable row is skipped, never fatal
        }
        // The newest messageLimit rows are read newest first and each is prepended, so the list
        // ends oldest first: with messages at times 1, 2, 3 and a limit of 2, rows 3 then 2 come
        // back and the list is [2, 3].
        sqlite::Statement messages(h, "SELECT data FROM messages WHERE cid = ? ORDER BY created_at DESC LIMIT ?");
        messages.bind(1, cid).bind(2, qint64(messageLimit));
        while (messages.step()) {
            try {
                state.messages.prepend(decoder.messageRecord(messages.bytes(0)));
            } catch (const ChatError &) {
            }
        }
        // Members come back in the position order that apply maintains.
        sqlite::Statement members(h, "SELECT data FROM members WHERE cid = ? ORDER BY position");
        members.bind(1, cid);
        while (members.step()) {
            try {
                state.members.append(decoder.memberRecord(members.bytes(0)));
            } catch (const ChatError &) {
            }
        }
        sqlite::Statement reads(h, "SELECT data FROM reads WHERE cid = ?");
        reads.bind(1, cid);
        while (reads.step()) {
            try {
                Read r = decoder.readRecord(reads.bytes(0));
                // Reads without a user are dropped, matching apply, which never stores them.
                if (r.user)
                    state.reads.append(r);
            } catch (const ChatError &) {
            }
        }
        return state;
    }

    QList<ChannelStateData> readQuery(const QString &key, int limit, int offset, int messageLimit) {
        QList<ChannelStateData> list;
        if (!db.isOpen())
            return list;
        sqlite::Statement q(db.handle(),
                            "SELECT cid FROM channel_queries WHERE query_key = ? ORDER BY position LIMIT ? OFFSET ?");
        q.bind(1, key).bind(2, qint64(limit)).bind(3, qint64(offset));
        QStringList cids;
        // The ids are gathered before any channel is read, so this statement is done before
        // readChannel runs its own. A channel whose row is missing or unreadable is skipped, so a
        // page can hold fewer than limit entries.
        while (q.step())
            cids.append(q.text(0));
        for (const QString &cid : cids)
            if (auto state = readChannel(cid, messageLimit))
                list.append(std::move(*state));
        return list;
    }

    QList<Draft> readDrafts() {
        QList<Draft> list;
        if (!db.isOpen())
            return list;
        sqlite::Statement q(db.handle(), "SELECT cid, parent_id, data FROM drafts");
        while (q.step()) {
            // A row that no longer reads is dropped, never fatal.
            const Json j = Json::parse(q.bytes(2).toStdString(), nullptr, false);
            if (!j.is_object() || !j.contains("text") || !j["text"].is_string())
                continue;
            Draft d;
            d.cid = q.text(0);
            d.parentId = q.text(1);
            d.text = QString::fromStdString(j["text"].get<std::string>());
            if (j.contains("updated_at") && j["updated_at"].is_string())
                d.updatedAt = parseTimestamp(j["updated_at"].get<std::string>()).value_or(0);
            if (j.contains("quoted_message")) {
                try {
                    // A quoted message that no longer decodes is left out while the draft itself
                    // is kept.
                    d.quotedMessage = decoder.messageRecord(QByteArray::fromStdString(j["quoted_message"].dump()));
                } catch (const ChatError &) {
                }
            }
            list.append(std::move(d));
        }
        return list;
    }

    QList<Message> readOutbox() {
        QList<Message> list;
        if (!db.isOpen())
            return list;
        sqlite::Statement q(db.handle(), "SELECT data FROM outbox ORDER BY created_at");
        while (q.step()) {
            try {
                Message m = decoder.messageRecord(q.bytes(0));
                // Restored outbox messages are marked as sending, whatever status they were stored
                // with.
                m.status = Message::Status::Sending;
                list.append(std::move(m));
            } catch (const ChatError &) {
            }
        }
        return list;
    }
};

SqlitePersistenceClient::SqlitePersistenceClient(QString directory, QObject *parent)
    : PersistenceClient(parent), m_directory(std::move(directory)), m_worker(std::make_shared<Worker>()) {
    // An empty directory means the platform's application data location, under chat.
    if (m_directory.isEmpty())
        m_directory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/chat");
    m_pool.setMaxThreadCount(1);  // one thread: the writes and reads keep their order
    // A negative expiry keeps the pool's one thread alive instead of letting it end when idle.
    m_pool.setExpiryTimeout(-1);
}

SqlitePersistenceClient::~SqlitePersistenceClient() {
    // Waits for every queued job, so writes already handed over are applied before the client goes
    // away.
    m_pool.waitForDone();
}

QString SqlitePersistenceClient::databasePath(const QString &userId) const {
    // The id is hashed: any text is a safe, distinct file name.
    const QByteArray name = QCryptographicHash::hash(userId.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return m_directory + QStringLiteral("/chat-") + QString::fromLatin1(name) + QStringLiteral(".sqlite");
}

// Coroutines here keep the jobs and futures in named variables: GCC 12 destroys
// temporaries with captures inside a co_await expression twice.

QCoro::Task<> SqlitePersistenceClient::connect(QString userId) {
    // The store may be deleted while the database opens (a sign-in cut short at exit).
    QPointer<SqlitePersistenceClient> self(this);
    // Connecting again as the same user does nothing; a different user first closes the current
    // store, keeping its files.
    if (m_connected && m_userId == userId)
        co_return;
    if (m_connected) {
        co_await disconnect(false);
        // self turns null if the client was deleted during the await, and no member may be touched
        // then.
        if (!self)
            co_return;
    }
    QDir().mkpath(m_directory);
    const QString path = databasePath(userId);
    auto future = onWorker(&m_pool, [worker = m_worker, path] {
        worker->open(path);
        return true;
    });
    co_await future;
    // A failed open throws here, before the state below changes, so the client stays disconnected.
    unwrap(future.result());
    if (!self)
        co_return;
    m_userId = userId;
    m_connected = true;
}

QCoro::Task<> SqlitePersistenceClient::disconnect(bool flush) {
    if (!m_connected)
        co_return;
    // The flag and user id change before the await, so writes and reads issued meanwhile are
    // already refused.
    m_connected = false;
    const QString path = databasePath(m_userId);
    m_userId.clear();
    // Closing on the worker queues behind every write already posted, so they land before the file
    // closes or is deleted; a file that exists but cannot be deleted fails the whole disconnect.
    auto future = onWorker(&m_pool, [worker = m_worker, path, flush] {
        worker->db.close();
        if (flush) {
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
                const QString file = path + suffix;
                if (QFileInfo::exists(file) && !QFile::remove(file))
                    throw std::runtime_error("could not delete " + file.toStdString());
            }
        }
        return true;
    });
    co_await future;
    unwrap(future.result());
}

void SqlitePersistenceClient::write(PersistenceBatch batch) {
    // Batches arriving while disconnected, or with nothing in them, are dropped.
    if (!m_connected || batch.isEmpty())
        return;
    (void)QtConcurrent::run(&m_pool, [worker = m_worker, batch = std::move(batch)] {
        try {
            worker->apply(batch);
        } catch (const std::exception &e) {
            qCWarning(lcChat) << "writing the offline store failed:" << e.what();
        }
    });
}

QCoro::Task<> SqlitePersistenceClient::flushWrites() {
    // The pool runs one task at a time in order: an empty task ends after every write.
    auto future = onWorker(&m_pool, [] { return true; });
    co_await future;
    unwrap(future.result());
}

QCoro::Task<QList<ChannelStateData>> SqlitePersistenceClient::channelStates(QString queryKey, int limit, int offset,
                                                                            int messageLimit) {
    // Reads while disconnected answer empty without touching the worker.
    if (!m_connected)
        co_return {};
    auto future = onWorker(&m_pool, [worker = m_worker, queryKey, limit, offset, messageLimit] {
        return worker->readQuery(queryKey, limit, offset, messageLimit);
    });
    co_await future;
    co_return unwrap(future.result());
}

QCoro::Task<std::optional<ChannelStateData>> SqlitePersistenceClient::channelState(QString cid, int messageLimit) {
    if (!m_connected)
        co_return std::nullopt;
    auto future = onWorker(&m_pool, [worker = m_worker, cid, messageLimit] {
        // readChannel does not check for an open store itself, so the check is made here on the
        // worker.
        return worker->db.isOpen() ? worker->readChannel(cid, messageLimit) : std::nullopt;
    });
    co_await future;
    co_return unwrap(future.result());
}

QCoro::Task<QList<Message>> SqlitePersistenceClient::outbox() {
    if (!m_connected)
        co_return {};
    auto future = onWorker(&m_pool, [worker = m_worker] { return worker->readOutbox(); });
    co_await future;
    co_return unwrap(future.result());
}

QCoro::Task<QList<Draft>> SqlitePersistenceClient::drafts() {
    if (!m_connected)
        co_return {};
    auto future = onWorker(&m_pool, [worker = m_worker] { return worker->readDrafts(); });
    co_await future;
    co_return unwrap(future.result());
}

}  // namespace chatkit
