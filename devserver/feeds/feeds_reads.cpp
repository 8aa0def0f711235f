/*
 * Serves the two feed read routes, plain and enriched. read resolves the feed through Activities
 * and runs one query over feed_entries joined to feed_activities, newest first by (time, seq). It
 * applies id cursors, limit and offset, and builds a next link when one more row exists. Enriched
 * reads swap user actor references for user objects and object or target references for not-found
 * markers. Reactions then attaches reaction data as the with* flags ask.
 */
#include "feeds_reads.h"

#include <QUrl>

namespace dev::feeds {

namespace {

// The marker put in place of a reference that could not be resolved.
Json unresolved(const std::string &reference, const char *type, const std::string &id) {
    return Json{{"error", "ReferenceNotFound"}, {"reference", reference}, {"reference_type", type}, {"id", id}};
}

// The ready-made address of the next (older) page: the same query with an id cursor.
std::string nextPage(const HttpRequest &request, const QString &lastId, int limit) {
    QUrlQuery next;
    static const QStringList dropped{QStringLiteral("offset"), QStringLiteral("limit"), QStringLiteral("id_lt"),
                                     QStringLiteral("id_lte"), QStringLiteral("id_gt"), QStringLiteral("id_gte")};
    // Keeps every other query item in encoded form, then appends the cursor. For example,
    // /feed/user/1?limit=5&offset=10&withOwnReactions=true becomes
    // /feed/user/1/?withOwnReactions=true&id_lt=<last id>&limit=5. The offset is dropped because
    // the cursor replaces it.
    for (const auto &[key, value] : request.query.queryItems(QUrl::FullyEncoded))
        if (!dropped.contains(key))
            next.addQueryItem(key, value);
    next.addQueryItem(QStringLiteral("id_lt"), lastId);
    next.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    QString path = request.path;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return (path + QLatin1Char('?') + next.toString(QUrl::FullyEncoded)).toStdString();
}

}  // namespace

Reads::Reads(Context &context, Api &api, Activities &activities, Users &users, Reactions &reactions)
    : m_ctx(context), m_activities(activities), m_users(users), m_reactions(reactions) {
    api.route("GET", QStringLiteral("feed/([^/]+)/([^/]+)"), Access::User, [this](const Call &c) { return read(c, false); });
    api.route("GET", QStringLiteral("enrich/feed/([^/]+)/([^/]+)"), Access::User, [this](const Call &c) { return read(c, true); });
}

Answer Reads::read(const Call &call, bool enrich) {
    const FeedId feed = m_activities.feed(call.capture(0), call.capture(1));
    // limit ranges from 0 to 100 with a default of 25; offset ranges from 0 to 1000000.
    const int limit = call.intQuery(QStringLiteral("limit"), 25, 0, 100);
    const int offset = call.intQuery(QStringLiteral("offset"), 0, 0, 1000000);

    QString sql = QStringLiteral("SELECT %1, e.origin FROM feed_entries e JOIN feed_activities a ON a.seq = e.activity_seq "
                                 "WHERE e.feed = ?").arg(Activities::columns());
    QVariantList binds{feed.text()};
    static const std::pair<const char *, const char *> cursors[] = {
        {"id_lt", "<"}, {"id_lte", "<="}, {"id_gt", ">"}, {"id_gte", ">="}};
    for (const auto &[key, op] : cursors) {
        const QString id = call.request.queryValue(QLatin1String(key));
        if (id.isEmpty())
            continue;
        // A cursor naming an unknown activity yields an empty page rather than an error. Several
        // cursors combine with AND.
        QSqlQuery at = m_ctx.db.exec(QStringLiteral("SELECT time, seq FROM feed_activities WHERE id = ?"), {id});
        if (!at.next())
            return {200, Json{{"results", Json::array()}, {"next", ""}}};
        // Entries are ordered by (time, seq); compare as a pair.
        sql += QStringLiteral(" AND (e.time, e.activity_seq) %1 (?, ?)").arg(QLatin1String(op));
        binds << at.value(0) << at.value(1);
    }
    sql += QStringLiteral(" ORDER BY e.time DESC, e.activity_seq DESC LIMIT ? OFFSET ?");
    // One row beyond the limit is fetched only to decide whether a next link is needed.
    binds << limit + 1 << offset;

    std::vector<Json> activities;
    QString lastId;
    QSqlQuery q = m_ctx.db.exec(sql, binds);
    bool more = false;
    while (q.next()) {
        if (static_cast<int>(activities.size()) == limit) {
            more = true;
            break;
        }
        // Column 10 is e.origin, which follows the activity columns. lastId follows the last kept
        // activity so it can serve as the next cursor.
        activities.push_back(Activities::activityJson(q, q.value(10)));
        lastId = q.value(1).toString();
    }
    if (enrich) {
        // References are resolved before reactions are attached.
        resolveReferences(activities);
        ReactionOptions options;
        options.me = call.caller.userId;
        options.own = call.boolQuery(QStringLiteral("withOwnReactions"));
        options.recent = call.boolQuery(QStringLiteral("withRecentReactions"));
        options.counts = call.boolQuery(QStringLiteral("withReactionCounts"));
        options.ownChildren = call.boolQuery(QStringLiteral("withOwnChildren"));
        options.recentLimit = call.intQuery(QStringLiteral("recentReactionsLimit"), 10, 1, 100);
        // Bracketed keys may arrive percent-encoded ("%5B%5D"), as axios sends them.
        options.kinds = call.request.queryList(QStringLiteral("reactionKindsFilter")) +
                        call.request.queryList(QStringLiteral("reactionKindsFilter%5B%5D"));
        m_reactions.enrich(activities, options);
    }
    Json results = Json::array();
    for (Json &a : activities)
        results.push_back(std::move(a));
    return {200, Json{{"results", std::move(results)}, {"next", more ? nextPage(call.request, lastId, limit) : std::string()}}};
}

// Collects the user ids behind "SU:" actors and looks them all up in one batch. For example,
// "SU:alice" becomes alice's user object, or
// {"error":"ReferenceNotFound","reference":"SU:alice","reference_type":"user","id":"alice"} when
// she is unknown.
void Reads::resolveReferences(std::vector<Json> &activities) {
    QSet<QString> userIds;
    for (const Json &a : activities) {
        const QString actor = QString::fromStdString(a["actor"].get<std::string>());
        if (actor.startsWith(QLatin1String("SU:")))
            userIds.insert(actor.mid(3));
    }
    const QHash<QString, Json> users = m_users.findMany(userIds);
    for (Json &a : activities) {
        const std::string actor = a["actor"].get<std::string>();
        if (actor.rfind("SU:", 0) == 0) {
            auto it = users.constFind(QString::fromStdString(actor.substr(3)));
            a["actor"] = it != users.cend() ? *it : unresolved(actor, "user", actor.substr(3));
        }
        // This service keeps no collections, so object references cannot resolve.
        for (const char *key : {"object", "target"}) {
            const std::string value = a[key].get<std::string>();
            // The marker's id is the text after the last colon, so "SO:food:42" gives id "42".
            if (value.rfind("SO:", 0) == 0)
                a[key] = unresolved(value, "object", value.substr(value.rfind(':') + 1));
        }
    }
}

}  // namespace dev::feeds
