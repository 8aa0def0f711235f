#pragma once
// A thin RAII layer over libsqlite3 for the offline store. Errors throw
// std::runtime_error with SQLite's message. Not thread-safe: one thread uses it.

#include <sqlite3.h>

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <string>

namespace chatkit::sqlite {

class Statement {
public:
    Statement(sqlite3 *db, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, const QString &text);
    Statement &bind(int index, const std::string &text);
    Statement &bind(int index, qint64 value);
    // Steps once; true while a row is available.
    bool step();
    // Runs a statement that returns no rows, then resets it for reuse.
    void run();
    void reset();
    QString text(int column) const;
    QByteArray bytes(int column) const;
    qint64 integer(int column) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void open(const QString &path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    void exec(const char *sql);
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

}  // namespace chatkit::sqlite
