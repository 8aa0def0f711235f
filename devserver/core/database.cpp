/*
 * Wraps one Qt SQLite connection under a unique name. The schema_steps table holds per-module
 * schema progress and the settings table holds key-value pairs. exec prepares a statement afresh
 * on each call, while each reuses a prepared statement cached by its SQL text; that statement is
 * marked busy while its rows are read, so a nested call with the same text gets its own. Every
 * failure to prepare or run throws DatabaseError. Transaction rolls back in its destructor unless
 * committed, which is how a throwing migration step leaves no trace.
 */
#include "database.h"

#include <QSqlError>
#include <QUuid>

namespace dev {

// Cached queries and the QSqlDatabase handle both refer to the named connection, so they are
// released before removeDatabase, which expects none of them still in use.
Database::~Database() {
    m_prepared.clear();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool Database::open(const QString &path, QString *error) {
    // A UUID in the connection name lets several Database objects live in one process, each on its
    // own Qt connection.
    m_connection = QStringLiteral("devserver-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(path.isEmpty() ? QStringLiteral(":memory:") : path);
    if (!m_db.open()) {
        if (error)
            *error = m_db.lastError().text();
        return false;
    }
    try {
        exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        // Write-ahead logging and relaxed syncing only apply to a file; the in-memory database
        // skips them.
        if (!path.isEmpty()) {
            exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        }
        // schema_steps counts, per module, how many migration steps have run; migrate reads and
        // advances that count.
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_steps (module TEXT PRIMARY KEY, done INTEGER NOT NULL)"));
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)"));
    } catch (const DatabaseError &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

void Database::migrate(const QString &module, const QStringList &steps) {
    // A module never migrated counts as 0 done. Example: done = 2 with four steps runs steps[2]
    // and steps[3], each in its own transaction.
    const int done = scalar(QStringLiteral("SELECT done FROM schema_steps WHERE module = ?"), {module})
                         .value_or(QVariant(0)).toInt();
    for (int i = done; i < steps.size(); ++i) {
        Transaction tx(*this);
        // One step may hold several statements separated by ';'; pieces that are only whitespace,
        // such as after a trailing ';', are not run.
        for (const QString &statement : steps[i].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!statement.trimmed().isEmpty())
                exec(statement);
        // The count is written inside the same transaction as the step, so a throwing statement
        // rolls both back and the next migrate retries that step.
        exec(QStringLiteral("INSERT INTO schema_steps(module, done) VALUES(?, ?) "
                            "ON CONFLICT(module) DO UPDATE SET done = excluded.done"),
             {module, i + 1});
        tx.commit();
    }
}

QSqlQuery Database::prepare(const QString &sql) {
    QSqlQuery query(m_db);
    // Rows are read once, in order: no client-side cache of them.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DatabaseError(("prepare failed: " + query.lastError().text() + " in " + sql).toStdString());
    return query;
}

void Database::run(QSqlQuery &query, const QString &sql, const QVariantList &binds) {
    // Bindings are positional: binds[0] fills the first '?', and so on.
    for (int i = 0; i < binds.size(); ++i)
        query.bindValue(i, binds.at(i));
    if (!query.exec())
        throw DatabaseError(("query failed: " + query.lastError().text() + " in " + sql).toStdString());
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &binds) {
    QSqlQuery query = prepare(sql);
    run(query, sql, binds);
    return query;
}

void Database::each(const QString &sql, const QVariantList &binds, const std::function<void(const QSqlQuery &)> &row) {
    // Cache lookup by exact SQL text. When the cached entry is busy because an outer each is still
    // stepping through its rows, a fresh query is prepared for this call only and the cache keeps
    // the outer one.
    std::shared_ptr<Prepared> prepared = m_prepared.value(sql);
    if (!prepared || prepared->busy) {
        auto fresh = std::make_shared<Prepared>(Prepared{prepare(sql), false});
        if (!prepared)
            m_prepared.insert(sql, fresh);
        prepared = std::move(fresh);
    }
    // The guard finishes the query and clears busy even when run or the row callback throws, so
    // the cached entry stays usable.
    struct Release {
        Prepared &p;
        ~Release() {
            p.query.finish();
            p.busy = false;
        }
    } release{*prepared};
    prepared->busy = true;
    run(prepared->query, sql, binds);
    while (prepared->query.next())
        row(prepared->query);
}

std::optional<QVariant> Database::scalar(const QString &sql, const QVariantList &binds) {
    QSqlQuery query = exec(sql, binds);
    // No row gives nullopt; a row whose first column is NULL still gives a value, a null QVariant.
    if (!query.next())
        return std::nullopt;
    return query.value(0);
}

std::optional<QString> Database::setting(const QString &key) {
    if (auto value = scalar(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key}))
        return value->toString();
    return std::nullopt;
}

void Database::setSetting(const QString &key, const QString &value) {
    // Upsert: a new key is inserted, an existing one has its value replaced.
    exec(QStringLiteral("INSERT INTO settings(key, value) VALUES(?, ?) "
                        "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
         {key, value});
}

Database::Transaction::Transaction(Database &db) : m_db(db) {
    m_db.m_db.transaction();
}

// A Transaction left without commit(), for example by an exception unwinding, undoes everything
// since its construction.
Database::Transaction::~Transaction() {
    if (!m_done)
        m_db.m_db.rollback();
}

void Database::Transaction::commit() {
    m_db.m_db.commit();
    m_done = true;
}

}  // namespace dev
