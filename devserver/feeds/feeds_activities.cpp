/*
 * Serves the feed routes that add, remove and list activities and follows over three tables.
 * feed_activities holds each activity once under a growing seq. feed_entries says which feeds show
 * which activity, with origin NULL in the feed it was added to and otherwise naming the feed it
 * came from. feed_follows holds follow pairs. add writes the activity and its entries in one
 * transaction with one level of fan-out, follow copies the target's own recent activities, and
 * removal and unfollow delete rows by seq or origin. Changing routes act only on the caller's own
 * feed, while follow lists can be read for any feed of a known group.
 */
#include "feeds_activities.h"

#include "util.h"

#include <set>

namespace dev::feeds {

namespace {

// Fields named here are either read by name or dropped; every other top-level key of an activity
// is stored in extra and put back on read.
const std::set<std::string> kActivityFields{"id", "actor", "verb", "object", "foreign_id", "time",
                                            "target", "origin", "to", "duration"};

// A missing or null key counts as absent: an error when required, otherwise empty text. A present
// value must be a string, and non-empty when required.
QString text(const Json &body, const char *key, bool required) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) {
        if (required)
            throw FeedsError::input(QStringLiteral("%1 is required").arg(QLatin1String(key)));
        return {};
    }
    if (!it->is_string() || (required && it->get<std::string>().empty()))
        throw FeedsError::input(QStringLiteral("%1 must be a non-empty string").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

Activities::Activities(Context &context, Api &api, QStringList flatGroups)
    : m_ctx(context), m_groups(std::move(flatGroups)) {
    // Both parts are captured as slug and user. Because patterns match the whole path, this
    // pattern alone matches only two segments after feed/.
    const QString feedPath = QStringLiteral("feed/([^/]+)/([^/]+)");
    api.route("POST", feedPath + QStringLiteral("/following"), Access::User, [this](const Call &c) { return followHandler(c); });
    api.route("GET", feedPath + QStringLiteral("/following"), Access::User, [this](const Call &c) { return followList(c, false); });
    api.route("GET", feedPath + QStringLiteral("/followers"), Access::User, [this](const Call &c) { return followList(c, true); });
    api.route("DELETE", feedPath + QStringLiteral("/following/([^/]+)"), Access::User, [this](const Call &c) { return unfollowHandler(c); });
    api.route("POST", feedPath, Access::User, [this](const Call &c) { return addHandler(c); });
    api.route("DELETE", feedPath + QStringLiteral("/([^/]+)"), Access::User, [this](const Call &c) { return removeHandler(c); });
}

FeedId Activities::feed(const QString &slug, const QString &user) const {
    if (!validSlug(slug) || !validUserId(user))
        throw FeedsError::input(QStringLiteral("feed id %1:%2 may only hold letters, digits, '_' (and '-' in the user part)").arg(slug, user));
    // A well-formed slug that is not one of the flat groups given to the constructor is a
    // configuration error, not an input error.
    if (!m_groups.contains(slug))
        throw FeedsError::feedConfig(QStringLiteral("feed group %1 does not exist").arg(slug));
    return {slug, user};
}

FeedId Activities::parsedFeed(const QString &text) const {
    // Splits at the first colon: user:42 gives slug user and user id 42.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        throw FeedsError::input(QStringLiteral("%1 is not a feed id (slug:id)").arg(text));
    return feed(text.left(colon), text.mid(colon + 1));
}

FeedId Activities::ownFeed(const Call &call) const {
    FeedId id = feed(call.capture(0), call.capture(1));
    // Changes are allowed only on the feed whose user part equals the token's user.
    if (id.user != call.caller.userId)
        throw FeedsError::notAllowed(QStringLiteral("a user token can only change its own feeds"));
    return id;
}

const QString &Activities::columns() {
    // activityJson reads these columns by index in this order: 0 seq, 1 id, 2 actor, 3 verb, 4
    // object, 5 target, 6 foreign_id, 7 time, 8 to_feeds, 9 extra.
    static const QString cols = QStringLiteral(
        "a.seq, a.id, a.actor, a.verb, a.object, a.target, a.foreign_id, a.time, a.to_feeds, a.extra");
    return cols;
}

// origin is passed in rather than read from the row, and a null origin gives JSON null. Stored
// to_feeds text that does not parse comes out as a discarded JSON value.
Json Activities::activityJson(const QSqlQuery &row, const QVariant &origin) {
    Json out{{"id", row.value(1).toString().toStdString()},
             {"actor", row.value(2).toString().toStdString()},
             {"verb", row.value(3).toString().toStdString()},
             {"object", row.value(4).toString().toStdString()},
             {"foreign_id", row.value(6).toString().toStdString()},
             {"time", row.value(7).toString().toStdString()},
             {"target", row.value(5).toString().toStdString()},
             {"origin", origin.isNull() ? Json() : Json(origin.toString().toStdString())},
             {"to", Json::parse(row.value(8).toString().toStdString(), nullptr, false)}};
    const Json extra = Json::parse(row.value(9).toString().toStdString(), nullptr, false);
    // Extra keys are spread onto the top level. They cannot replace the listed fields, since add
    // never stores those in extra.
    if (extra.is_object())
        for (const auto &[key, value] : extra.items())
            out[key] = value;
    return out;
}

Json Activities::add(const FeedId &feed, const Json &activity) {
    if (!activity.is_object())
        throw FeedsError::input(QStringLiteral("an activity must be a JSON object"));
    // Every check, including parsing each id in to, runs before anything is written, so a rejected
    // activity leaves no rows.
    const QString actor = text(activity, "actor", true);
    const QString verb = text(activity, "verb", true);
    const QString object = text(activity, "object", true);
    const QString target = text(activity, "target", false);
    const QString foreignId = text(activity, "foreign_id", false);
    // Without a time the activity gets the current one; a given time is stored in its normalised
    // form.
    QString time = activityTimeNow();
    if (const QString given = text(activity, "time", false); !given.isEmpty()) {
        const auto normalised = normaliseActivityTime(given);
        if (!normalised)
            throw FeedsError::input(QStringLiteral("time must look like 2024-05-01T10:00:00.000000 (UTC)"));
        time = *normalised;
    }
    Json to = Json::array();
    QList<FeedId> toFeeds;
    if (auto it = activity.find("to"); it != activity.end() && !it->is_null()) {
        if (!it->is_array())
            throw FeedsError::input(QStringLiteral("to must be a list of feed ids"));
        for (const Json &item : *it) {
            if (!item.is_string())
                throw FeedsError::input(QStringLiteral("to must be a list of feed ids"));
            toFeeds << parsedFeed(QString::fromStdString(item.get<std::string>()));
            to.push_back(item);
        }
    }
    Json extra = Json::object();
    for (const auto &[key, value] : activity.items())
        if (!kActivityFields.count(key))
            extra[key] = value;

    const QString origin = feed.text();
    // (foreign_id, time) names an activity of a feed: adding it again gives the stored one.
    if (!foreignId.isEmpty()) {
        // Looked up before the transaction. A hit returns the stored activity unchanged and writes
        // nothing. Without a foreign_id, every add creates a new activity.
        QSqlQuery q = m_ctx.db.exec(QStringLiteral("SELECT %1 FROM feed_activities a WHERE a.origin_feed = ? "
                                                   "AND a.foreign_id = ? AND a.time = ?").arg(columns()),
                                    {origin, foreignId, time});
        if (q.next())
            return activityJson(q, QVariant());
    }

    Database::Transaction tx(m_ctx.db);
    // Read inside the transaction: the next seq is one past the largest, or 1 for an empty table.
    // The id is derived from the time and this seq.
    const qint64 seq = m_ctx.db.scalar(QStringLiteral("SELECT COALESCE(MAX(seq), 0) + 1 FROM feed_activities"))->toLongLong();
    const QString id = timeUuid(time, static_cast<quint64>(seq));
    // COALESCE stores '' when the target or foreign_id bind arrives as NULL.
    m_ctx.db.exec(QStringLiteral("INSERT INTO feed_activities(seq, id, origin_feed, actor, verb, object, target, "
                                 "foreign_id, time, to_feeds, extra) VALUES(?, ?, ?, ?, ?, ?, COALESCE(?, ''), COALESCE(?, ''), ?, ?, ?)"),
                  {seq, id, origin, actor, verb, object, target, foreignId, time,
                   QString::fromStdString(to.dump()), QString::fromStdString(extra.dump())});
    // The entry in the feed it was added to has origin NULL. follow copies only such entries, so
    // copies are never copied again.
    m_ctx.db.exec(QStringLiteral("INSERT INTO feed_entries(feed, activity_seq, origin, time) VALUES(?, ?, NULL, ?)"),
                  {origin, seq, time});
    // One level of fan-out: the feed's followers and the feeds named in "to".
    m_ctx.db.exec(QStringLiteral("INSERT OR IGNORE INTO feed_entries(feed, activity_seq, origin, time) "
                                 "SELECT feed, ?, ?, ? FROM feed_follows WHERE target = ?"),
                  {seq, origin, time, origin});
    // OR IGNORE skips, rather than fails on, any entry that conflicts with a row already written,
    // such as a feed that both follows the origin and is named in to.
    for (const FeedId &extraFeed : toFeeds)
        m_ctx.db.exec(QStringLiteral("INSERT OR IGNORE INTO feed_entries(feed, activity_seq, origin, time) VALUES(?, ?, ?, ?)"),
                      {extraFeed.text(), seq, origin, time});
    tx.commit();

    // Read back after commit so the answer shows the stored form: the generated id, the normalised
    // time and the extra fields.
    QSqlQuery q = m_ctx.db.exec(QStringLiteral("SELECT %1 FROM feed_activities a WHERE a.seq = ?").arg(columns()), {seq});
    q.next();
    return activityJson(q, QVariant());
}

Answer Activities::addHandler(const Call &call) {
    const FeedId feed = ownFeed(call);
    const Json body = call.jsonBody();
    // Only a string actor is checked here: it must be the caller, or the caller with an SU:
    // prefix. A missing or non-string actor is left for add to reject.
    auto checkActor = [&](const Json &activity) {
        Json checked = activity;
        if (checked.is_object() && checked.contains("actor") && checked["actor"].is_string()) {
            const QString actor = QString::fromStdString(checked["actor"].get<std::string>());
            if (actor != call.caller.userId && actor != QStringLiteral("SU:") + call.caller.userId)
                throw FeedsError::notAllowed(QStringLiteral("the actor must be the token's user"));
        }
        return checked;
    };
    // Each activity of a batch goes through add with its own transaction, so when one fails, the
    // earlier ones of the batch stay stored.
    if (auto it = body.find("activities"); it != body.end()) {
        if (!it->is_array())
            throw FeedsError::input(QStringLiteral("activities must be a list"));
        Json results = Json::array();
        for (const Json &activity : *it)
            results.push_back(add(feed, checkActor(activity)));
        return {201, Json{{"activities", std::move(results)}}};
    }
    return {201, add(feed, checkActor(body))};
}

Answer Activities::removeHandler(const Call &call) {
    const FeedId feed = ownFeed(call);
    const QString key = call.capture(2);
    const bool byForeignId = call.boolQuery(QStringLiteral("foreign_id"));
    // The activity is found through this feed's entries, so only activities this feed shows can be
    // removed. With foreign_id set, the key is matched against foreign_id instead of id. If
    // several rows match, as a repeated foreign_id can, the newest seq is taken.
    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral("SELECT a.seq, a.origin_feed FROM feed_entries e JOIN feed_activities a ON a.seq = e.activity_seq "
                       "WHERE e.feed = ? AND %1 = ? ORDER BY a.seq DESC LIMIT 1")
            .arg(byForeignId ? QStringLiteral("a.foreign_id") : QStringLiteral("a.id")),
        {feed.text(), key});
    if (!q.next())
        throw FeedsError::notFound(QStringLiteral("activity %1 is not in feed %2").arg(key, feed.text()));
    const qint64 seq = q.value(0).toLongLong();
    // Removing from the feed it was added to removes it everywhere (entries and reactions
    // follow by cascade); removing a copy only drops that copy.
    if (q.value(1).toString() == feed.text())
        m_ctx.db.exec(QStringLiteral("DELETE FROM feed_activities WHERE seq = ?"), {seq});
    else
        m_ctx.db.exec(QStringLiteral("DELETE FROM feed_entries WHERE feed = ? AND activity_seq = ?"), {feed.text(), seq});
    return {200, Json{{"removed", key.toStdString()}}};
}

void Activities::follow(const FeedId &feed, const FeedId &target, int copyLimit) {
    if (feed.text() == target.text())
        throw FeedsError::input(QStringLiteral("a feed cannot follow itself"));
    // An existing follow is left alone: nothing is copied again and no error is raised.
    if (m_ctx.db.scalar(QStringLiteral("SELECT 1 FROM feed_follows WHERE feed = ? AND target = ?"), {feed.text(), target.text()}))
        return;
    const QString now = isoNow();
    Database::Transaction tx(m_ctx.db);
    const qint64 seq = m_ctx.db.scalar(QStringLiteral("SELECT COALESCE(MAX(seq), 0) + 1 FROM feed_follows"))->toLongLong();
    // seq orders follow lists newest first. Copies are tagged with the target as their origin,
    // which is what unfollow deletes by; a limit of 0 copies nothing.
    m_ctx.db.exec(QStringLiteral("INSERT INTO feed_follows(feed, target, created_at, seq) VALUES(?, ?, ?, ?)"),
                  {feed.text(), target.text(), now, seq});
    // Copy the target's own newest activities (not those it got from its own follows).
    m_ctx.db.exec(QStringLiteral("INSERT OR IGNORE INTO feed_entries(feed, activity_seq, origin, time) "
                                 "SELECT ?, activity_seq, ?, time FROM feed_entries WHERE feed = ? AND origin IS NULL "
                                 "ORDER BY time DESC, activity_seq DESC LIMIT ?"),
                  {feed.text(), target.text(), target.text(), copyLimit});
    tx.commit();
}

Answer Activities::followHandler(const Call &call) {
    const FeedId feed = ownFeed(call);
    const Json body = call.jsonBody();
    if (!body.contains("target") || !body["target"].is_string())
        throw FeedsError::input(QStringLiteral("target is required"));
    const FeedId target = parsedFeed(QString::fromStdString(body["target"].get<std::string>()));
    // The default is 100 and null counts as absent. Only whole numbers from 0 to 1000 are
    // accepted, so 1.5 or 1001 is an input error.
    int copyLimit = 100;
    if (auto it = body.find("activity_copy_limit"); it != body.end() && !it->is_null()) {
        if (!it->is_number_integer() || it->get<int>() < 0 || it->get<int>() > 1000)
            throw FeedsError::input(QStringLiteral("activity_copy_limit must be a whole number from 0 to 1000"));
        copyLimit = it->get<int>();
    }
    follow(feed, target, copyLimit);
    return {201, Json::object()};
}

Answer Activities::unfollowHandler(const Call &call) {
    const FeedId feed = ownFeed(call);
    // The target comes as slug:id in the last path segment, as in .../following/user:42.
    const FeedId target = parsedFeed(call.capture(2));
    Database::Transaction tx(m_ctx.db);
    m_ctx.db.exec(QStringLiteral("DELETE FROM feed_follows WHERE feed = ? AND target = ?"), {feed.text(), target.text()});
    // Unfollowing a feed that is not followed is not an error. Unless keep_history is set, every
    // entry with that origin is deleted: both the copies made on follow and any later fan-out.
    if (!call.boolQuery(QStringLiteral("keep_history")))
        m_ctx.db.exec(QStringLiteral("DELETE FROM feed_entries WHERE feed = ? AND origin = ?"), {feed.text(), target.text()});
    tx.commit();
    return {200, Json::object()};
}

Answer Activities::followList(const Call &call, bool followers) {
    // There is no ownership check here: any caller may list the follows of any valid feed.
    const FeedId feed = this->feed(call.capture(0), call.capture(1));
    const int limit = call.intQuery(QStringLiteral("limit"), 25, 0, 500);
    const int offset = call.intQuery(QStringLiteral("offset"), 0, 0, 400);
    // followers lists rows whose target is this feed and filters on the follower column; following
    // is the reverse.
    const QString own = followers ? QStringLiteral("target") : QStringLiteral("feed");
    const QString other = followers ? QStringLiteral("feed") : QStringLiteral("target");
    QString sql = QStringLiteral("SELECT feed, target, created_at FROM feed_follows WHERE %1 = ?").arg(own);
    QVariantList binds{feed.text()};
    const QStringList filter = call.request.queryList(QStringLiteral("filter"));
    if (!filter.isEmpty()) {
        // One placeholder per filter id: filters a and b give IN (?,?), with the values bound
        // rather than spliced into the SQL.
        sql += QStringLiteral(" AND %1 IN (%2)").arg(other, QStringList(filter.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        for (const QString &id : filter)
            binds << id;
    }
    sql += QStringLiteral(" ORDER BY seq DESC LIMIT ? OFFSET ?");
    binds << limit << offset;
    Json results = Json::array();
    QSqlQuery q = m_ctx.db.exec(sql, binds);
    // updated_at repeats created_at, since a follow stores only one time.
    while (q.next())
        results.push_back(Json{{"feed_id", q.value(0).toString().toStdString()},
                               {"target_id", q.value(1).toString().toStdString()},
                               {"created_at", q.value(2).toString().toStdString()},
                               {"updated_at", q.value(2).toString().toStdString()}});
    return {200, Json{{"results", std::move(results)}}};
}

}  // namespace dev::feeds
