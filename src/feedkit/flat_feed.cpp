/*
 * Talks to one flat feed at "feed/<slug>/<user>" through a shared FeedTransport. Reads turn
 * FeedReadOptions into query pairs and decode an ActivitiesPage, and enriched reads send the same
 * query under an "enrich/" prefix. Writes turn a NewActivity into a JSON body whose empty actor
 * becomes the stored actorRef. Follow calls name the other feed by its "slug:user" id.
 */
#include "flat_feed.h"

#include "feed_decode.h"
#include "wire_time.h"

namespace feedkit {

namespace {
QString flag(bool on) {
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// Builds the activity's JSON body: actor, verb and object are always sent, while foreign_id, time,
// target and to appear only when set.
Json activityBody(const NewActivity &a, const QString &actorRef) {
    Json body = Json::object();
    // An empty actor falls back to actorRef, the reference of the client's user.
    body["actor"] = (a.actor.isEmpty() ? actorRef : a.actor).toStdString();
    body["verb"] = a.verb.toStdString();
    body["object"] = a.object.toStdString();
    if (!a.foreignId.isEmpty())
        body["foreign_id"] = a.foreignId.toStdString();
    // The time goes out as epoch microseconds formatted with no zone suffix, the activity wire
    // form.
    if (a.time)
        body["time"] = platform::formatWireTime(platform::epochMicros(*a.time), platform::ZoneSuffix::None);
    if (!a.target.isEmpty())
        body["target"] = a.target.toStdString();
    if (!a.to.isEmpty()) {
        Json to = Json::array();
        for (const QString &feed : a.to)
            to.push_back(feed.toStdString());
        body["to"] = to;
    }
    // Extra keys become top-level fields but never overwrite the defined ones: with extraData
    // {"verb": "x", "mood": "ok"} the body keeps the activity's own verb and gains mood.
    if (a.extraData.is_object())
        for (const auto &[key, value] : a.extraData.items())
            if (!body.contains(key))
                body[key] = value;
    return body;
}
}  // namespace

FlatFeed::FlatFeed(std::shared_ptr<FeedTransport> transport, QString slug, QString userId, QString actorRef)
    : m_transport(std::move(transport)), m_slug(std::move(slug)), m_userId(std::move(userId)),
      m_actorRef(std::move(actorRef)) {}

QCoro::Task<ActivitiesPage> FlatFeed::read(QString path, FeedReadOptions o) const {
    // limit is always sent; the other pairs follow in a fixed order and only when set.
    Query query{{QLatin1String("limit"), QString::number(o.limit)}};
    if (o.offset)
        query.emplace_back(QLatin1String("offset"), QString::number(*o.offset));
    // Empty cursor strings are skipped; the pointers refer into o, which lives in the coroutine
    // frame for the whole call.
    const std::pair<const char *, const QString *> cursors[] = {
        {"id_lt", &o.idLt}, {"id_lte", &o.idLte}, {"id_gt", &o.idGt}, {"id_gte", &o.idGte}};
    for (const auto &[key, value] : cursors)
        if (!value->isEmpty())
            query.emplace_back(QLatin1String(key), *value);
    const std::pair<const char *, bool> flags[] = {{"withOwnReactions", o.withOwnReactions},
                                                   {"withReactionCounts", o.withReactionCounts},
                                                   {"withOwnChildren", o.withOwnChildren},
                                                   {"withRecentReactions", o.withRecentReactions}};
    // False flags are left out rather than sent, so the query only ever carries "true".
    for (const auto &[key, on] : flags)
        if (on)
            query.emplace_back(QLatin1String(key), flag(on));
    if (o.recentReactionsLimit)
        query.emplace_back(QLatin1String("recentReactionsLimit"), QString::number(*o.recentReactionsLimit));
    // Kinds are joined with commas, which the transport leaves unescaped, e.g. "like,comment".
    if (!o.reactionKinds.isEmpty())
        query.emplace_back(QLatin1String("reactionKindsFilter"), o.reactionKinds.join(QLatin1Char(',')));
    const QByteArray body = co_await m_transport->send("GET", path, std::move(query));
    co_return decode::activities(body);
}

QCoro::Task<ActivitiesPage> FlatFeed::getEnrichedActivities(FeedReadOptions options) const {
    // Same query as getActivities; only the path gains the "enrich/" prefix.
    return read(QLatin1String("enrich/") + path(), std::move(options));
}

QCoro::Task<ActivitiesPage> FlatFeed::getActivities(FeedReadOptions options) const {
    return read(path(), std::move(options));
}

QCoro::Task<Activity> FlatFeed::addActivity(NewActivity activity) const {
    Json body = activityBody(activity, m_actorRef);
    // decode::activity reads the stored activity back from the answer.
    const QByteArray answer = co_await m_transport->send("POST", path(), {}, std::move(body));
    co_return decode::activity(answer);
}

QCoro::Task<> FlatFeed::removeActivityById(QString activityId) const {
    co_await m_transport->send("DELETE", path() + QLatin1Char('/') + activityId);
}

QCoro::Task<> FlatFeed::removeActivityByForeignId(QString foreignId) const {
    // foreign_id=1 has the last path segment read as a foreign id rather than an activity id.
    Query query{{QStringLiteral("foreign_id"), QStringLiteral("1")}};
    co_await m_transport->send("DELETE", path() + QLatin1Char('/') + foreignId, std::move(query));
}

QCoro::Task<> FlatFeed::follow(FlatFeed target, int activityCopyLimit) const {
    Json body{{"target", target.id().toStdString()}};
    // The limit is sent only when it differs from this method's default of 100.
    if (activityCopyLimit != 100)
        body["activity_copy_limit"] = activityCopyLimit;
    co_await m_transport->send("POST", path() + QLatin1String("/following"), {}, std::move(body));
}

QCoro::Task<> FlatFeed::unfollow(FlatFeed target, bool keepHistory) const {
    Query query;
    // keep_history is sent only when true; otherwise the query is empty.
    if (keepHistory)
        query.emplace_back(QLatin1String("keep_history"), QLatin1String("1"));
    co_await m_transport->send("DELETE", path() + QLatin1String("/following/") + target.id(), std::move(query));
}

QCoro::Task<std::vector<Follow>> FlatFeed::follows(QString which, int limit, int offset, QStringList filter) const {
    // limit and offset are always sent; filter is a comma-joined list of feed ids.
    Query query{{QLatin1String("limit"), QString::number(limit)}, {QLatin1String("offset"), QString::number(offset)}};
    if (!filter.isEmpty())
        query.emplace_back(QLatin1String("filter"), filter.join(QLatin1Char(',')));
    // which is "following" or "followers", giving paths like feed/<slug>/<user>/following.
    const QByteArray body = co_await m_transport->send("GET", path() + QLatin1Char('/') + which, std::move(query));
    co_return decode::follows(body);
}

QCoro::Task<std::vector<Follow>> FlatFeed::following(int limit, int offset, QStringList filter) const {
    return follows(QLatin1String("following"), limit, offset, std::move(filter));
}

QCoro::Task<std::vector<Follow>> FlatFeed::followers(int limit, int offset, QStringList filter) const {
    return follows(QLatin1String("followers"), limit, offset, std::move(filter));
}

}  // namespace feedkit
