/*
 * Serves feed user records through three API routes and gives other feed code lookups by id. Every
 * read goes through the shared SELECT, which joins the account names stored by rememberAccount,
 * and record turns each row into the served JSON. Ids from a route or a body pass checkedId before
 * any query. create and update accept only the id that matches the caller's token, while get
 * accepts any valid id. getOrCreate and findMany are not routed and are called directly by other
 * code.
 */
#include "feeds_users.h"

#include "feeds_values.h"
#include "util.h"

namespace dev::feeds {

namespace {
// The LEFT JOIN keeps users with no stored account, whose username column is then null. record
// reads the columns by position, so their order here must not change.
const QString kSelect = QStringLiteral(
    "SELECT u.id, u.data, u.created_at, u.updated_at, a.username FROM feed_users u "
    "LEFT JOIN feed_accounts a ON a.user_id = u.id ");

QString checkedId(const QString &id) {
    if (!validUserId(id))
        throw FeedsError::input(QStringLiteral("user id may only hold letters, digits, '_' and '-'"));
    return id;
}

// A body with no "data" key, or with a null one, gives an empty object. Any other value that is
// not an object is refused.
Json dataOf(const Json &body) {
    auto it = body.find("data");
    if (it == body.end() || it->is_null())
        return Json::object();
    if (!it->is_object())
        throw FeedsError::input(QStringLiteral("data must be an object"));
    return *it;
}
}  // namespace

Users::Users(Context &context, Api &api) : m_ctx(context) {
    api.route("POST", QStringLiteral("user"), Access::User, [this](const Call &c) { return create(c); });
    api.route("GET", QStringLiteral("user/([^/]+)"), Access::User, [this](const Call &c) { return get(c); });
    api.route("PUT", QStringLiteral("user/([^/]+)"), Access::User, [this](const Call &c) { return update(c); });
}

void Users::rememberAccount(const AccountInfo &account) {
    // The upsert keeps one row per user id, so a later call for the same id replaces the stored
    // username.
    m_ctx.db.exec(QStringLiteral("INSERT INTO feed_accounts(user_id, username) VALUES(?, ?) "
                                 "ON CONFLICT(user_id) DO UPDATE SET username = excluded.username"),
                  {account.userId, account.username});
}

Json Users::record(const QSqlQuery &row) const {
    // The parse does not throw, so stored data that is unreadable or not an object is served as {}
    // rather than making the request fail.
    Json data = Json::parse(row.value(1).toString().toStdString(), nullptr, false);
    if (!data.is_object())
        data = Json::object();
    // The account server owns the user name; clients cannot replace it.
    if (!row.value(4).isNull())
        data["username"] = row.value(4).toString().toStdString();
    return Json{{"id", row.value(0).toString().toStdString()},
                {"data", data},
                {"created_at", row.value(2).toString().toStdString()},
                {"updated_at", row.value(3).toString().toStdString()}};
}

std::optional<Json> Users::find(const QString &id) {
    QSqlQuery q = m_ctx.db.exec(kSelect + QStringLiteral("WHERE u.id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return record(q);
}

QHash<QString, Json> Users::findMany(const QSet<QString> &ids) {
    QHash<QString, Json> out;
    if (ids.isEmpty())
        return out;
    // Each id gets its own placeholder and bound value. Three ids give "IN (?,?,?)". Ids that have
    // no row are simply left out of the returned hash.
    QStringList marks;
    QVariantList binds;
    for (const QString &id : ids) {
        marks << QStringLiteral("?");
        binds << id;
    }
    QSqlQuery q = m_ctx.db.exec(kSelect + QStringLiteral("WHERE u.id IN (%1)").arg(marks.join(QLatin1Char(','))), binds);
    while (q.next())
        out.insert(q.value(0).toString(), record(q));
    return out;
}

void Users::insert(const QString &id, const Json &data) {
    const QString now = isoNow();
    m_ctx.db.exec(QStringLiteral("INSERT INTO feed_users(id, data, created_at, updated_at) VALUES(?, ?, ?, ?)"),
                  {id, QString::fromStdString(data.dump()), now, now});
}

Json Users::getOrCreate(const QString &id, const Json &data) {
    if (auto existing = find(id))
        return *existing;
    insert(id, data);
    // The lookup again after the insert gives the same shape, including the joined username, as
    // every other read.
    return *find(id);
}

Answer Users::create(const Call &call) {
    const Json body = call.jsonBody();
    if (!body.contains("id") || !body["id"].is_string())
        throw FeedsError::input(QStringLiteral("id is required"));
    const QString id = checkedId(QString::fromStdString(body["id"].get<std::string>()));
    if (id != call.caller.userId)
        throw FeedsError::notAllowed(QStringLiteral("a user token can only create its own user"));
    const Json data = dataOf(body);
    // With get_or_create set, an existing user comes back unchanged with 201, and the data in this
    // request is ignored.
    if (auto existing = find(id)) {
        if (!call.boolQuery(QStringLiteral("get_or_create")))
            throw FeedsError::conflict(QStringLiteral("user %1 already exists").arg(id));
        return {201, *existing};
    }
    insert(id, data);
    return {201, *find(id)};
}

Answer Users::get(const Call &call) {
    const QString id = checkedId(call.capture(0));
    auto user = find(id);
    if (!user)
        throw FeedsError::notFound(QStringLiteral("user %1 does not exist").arg(id));
    // substr after the first colon takes the user part of a feed id. A target "timeline:alice"
    // therefore counts toward "alice", whatever the feed group is.
    if (call.boolQuery(QStringLiteral("with_follow_counts"))) {
        // Counted over all of the user's feeds (any group whose feed id is the user id).
        (*user)["followers_count"] = m_ctx.db.scalar(QStringLiteral(
            "SELECT COUNT(*) FROM feed_follows WHERE substr(target, instr(target, ':') + 1) = ?"), {id})->toInt();
        (*user)["following_count"] = m_ctx.db.scalar(QStringLiteral(
            "SELECT COUNT(*) FROM feed_follows WHERE substr(feed, instr(feed, ':') + 1) = ?"), {id})->toInt();
    }
    return {200, *user};
}

Answer Users::update(const Call &call) {
    const QString id = checkedId(call.capture(0));
    if (id != call.caller.userId)
        throw FeedsError::notAllowed(QStringLiteral("a user token can only update its own user"));
    // The body is checked before the existence check. The whole data object is replaced, not
    // merged, and the answer is 201, not 200.
    const Json data = dataOf(call.jsonBody());
    if (!find(id))
        throw FeedsError::notFound(QStringLiteral("user %1 does not exist").arg(id));
    m_ctx.db.exec(QStringLiteral("UPDATE feed_users SET data = ?, updated_at = ? WHERE id = ?"),
                  {QString::fromStdString(data.dump()), isoNow(), id});
    return {201, *find(id)};
}

}  // namespace dev::feeds
