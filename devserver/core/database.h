#pragma once
// The devserver's SQLite store: one connection on the main thread, in memory or in a file.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace dev {

struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // An empty path opens a private in-memory database.
    bool open(const QString &path, QString *error);
    QSqlDatabase &db() { return m_db; }

    // Applies a module's schema steps that have not run yet, in order.
    void migrate(const QString &module, const QStringList &steps);

    // Prepares and runs one statement with positional bindings; throws DatabaseError.
    QSqlQuery exec(const QString &sql, const QVariantList &binds = {});
    // First column of the first row, or nothing.
    std::optional<QVariant> scalar(const QString &sql, const QVariantList &binds = {});

    std::optional<QString> setting(const QString &key);
    void setSetting(const QString &key, const QString &value);

    // RAII transaction: commits on commit(), rolls back otherwise.
    class Transaction {
    public:
        explicit Transaction(Database &db);
        ~Transaction();
        void commit();

    private:
        Database &m_db;
        bool m_done = false;
    };

private:
    QString m_connection;
    QSqlDatabase m_db;
};

}  // namespace dev
