#pragma once
// The devserver's SQLite store: one connection on the main thread, in memory or in a file.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QHash>

#include <functional>
#include <memory>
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
    // Runs a reading statement and hands each row to `row`. Its prepared form is kept for
    // the next call with the same text, so hot reads skip parsing; a call nested in
    // another with the same text prepares its own.
    void each(const QString &sql, const QVariantList &binds, const std::function<void(const QSqlQuery &)> &row);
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
    struct Prepared {
        QSqlQuery query;
        bool busy = false;
    };
    QSqlQuery prepare(const QString &sql);
    static void run(QSqlQuery &query, const QString &sql, const QVariantList &binds);

    QString m_connection;
    QSqlDatabase m_db;
    QHash<QString, std::shared_ptr<Prepared>> m_prepared;
};

}  // namespace dev
