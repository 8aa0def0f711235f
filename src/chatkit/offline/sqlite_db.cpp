/*
 * Wraps the SQLite C handles so that their lifetimes follow C++ scope and every failing call
 * throws std::runtime_error carrying SQLite's message. A Statement is prepared once against a
 * Database's connection, bound through chained bind calls, then stepped row by row or run to
 * completion and reset for reuse.
 */
#include "chatkit/offline/sqlite_db.h"

namespace chatkit::sqlite {

namespace {
[[noreturn]] void fail(sqlite3 *db, const char *what) {
    // The error text is read from the connection, so it describes the last call that failed on it.
    throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}
}  // namespace

Statement::Statement(sqlite3 *db, const char *sql) : m_db(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        fail(db, "preparing a statement");
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

Statement &Statement::bind(int index, const QString &text) {
    return bind(index, text.toStdString());
}

Statement &Statement::bind(int index, const std::string &text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the temporary string built by the QString
    // overload may die right after this call.
    if (sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(m_db, "binding a value");
    return *this;
}

Statement &Statement::bind(int index, qint64 value) {
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        fail(m_db, "binding a value");
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db, "running a statement");
}

void Statement::run() {
    while (step()) {
    }
    // Resetting also clears the bindings, so a reused statement never carries values over from its
    // previous run.
    reset();
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

QString Statement::text(int column) const {
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // A NULL column gives a null QString; passing the byte count keeps text with embedded zero
    // bytes whole.
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column)) : QString();
}

QByteArray Statement::bytes(int column) const {
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return data ? QByteArray(data, sqlite3_column_bytes(m_stmt, column)) : QByteArray();
}

qint64 Statement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

Database::~Database() {
    close();
}

void Database::open(const QString &path) {
    close();
    const QByteArray file = path.toUtf8();
    // FULLMUTEX serialises calls on the handle inside SQLite itself; CREATE turns a missing file
    // into a new empty database.
    if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails; it is read for the message and
        // then released by close.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        close();
        throw std::runtime_error("opening the offline store: " + message);
    }
}

void Database::close() {
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void Database::exec(const char *sql) {
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("offline store: " + message);
    }
}

}  // namespace chatkit::sqlite
