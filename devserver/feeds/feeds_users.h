#pragma once
// Feed users: get-or-create, create, get (with follow counts), update. The account
// server's user name is kept in every served record's data as "username".

#include "feeds_api.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace dev::feeds {

class Users {
public:
    Users(Context &context, Api &api);

    void rememberAccount(const AccountInfo &account);
    // The user record {id, data, created_at, updated_at}, or nothing.
    std::optional<Json> find(const QString &id);
    QHash<QString, Json> findMany(const QSet<QString> &ids);
    // Creates the user when absent (demo seeding).
    Json getOrCreate(const QString &id, const Json &data);

private:
    Answer create(const Call &call);
    Answer get(const Call &call);
    Answer update(const Call &call);

    Json record(const QSqlQuery &row) const;
    void insert(const QString &id, const Json &data);

    Context &m_ctx;
};

}  // namespace dev::feeds
