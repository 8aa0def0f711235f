/*
 * Sends reaction calls over a shared FeedTransport: each method builds a JSON body or query,
 * awaits transport->send, and decodes the answer with decode::reaction or decode::reactions.
 * Transport failures and undecodable answers leave the returned task as FeedError. The transport
 * adds the API key and the trailing slash, so paths here are bare, like "reaction/<id>".
 */
#include "feed_reactions.h"

#include "feed_decode.h"

namespace feedkit {

namespace {
// Turns feed ids into a JSON array; an empty list gives [], so target_feeds is always present in
// the body.
Json feedList(const QStringList &feeds) {
    Json out = Json::array();
    for (const QString &feed : feeds)
        out.push_back(feed.toStdString());
    return out;
}
}  // namespace

FeedReactions::FeedReactions(std::shared_ptr<FeedTransport> transport) : m_transport(std::move(transport)) {}

QCoro::Task<Reaction> FeedReactions::add(QString kind, QString activityId, Json data, QString userId,
                                         QStringList targetFeeds) const {
    Json body{{"activity_id", activityId.toStdString()}, {"kind", kind.toStdString()}, {"data", std::move(data)},
              {"target_feeds", feedList(targetFeeds)}};
    // user_id is left out entirely rather than sent as an empty string.
    if (!userId.isEmpty())
        body["user_id"] = userId.toStdString();
    co_return decode::reaction(co_await m_transport->send("POST", QLatin1String("reaction"), {}, std::move(body)));
}

QCoro::Task<Reaction> FeedReactions::addChild(QString kind, QString parentId, Json data, QStringList targetFeeds) const {
    // Differs from add only in naming the parent reaction instead of an activity, and it carries
    // no user_id.
    Json body{{"parent", parentId.toStdString()}, {"kind", kind.toStdString()}, {"data", std::move(data)},
              {"target_feeds", feedList(targetFeeds)}};
    co_return decode::reaction(co_await m_transport->send("POST", QLatin1String("reaction"), {}, std::move(body)));
}

QCoro::Task<Reaction> FeedReactions::update(QString reactionId, Json data, QStringList targetFeeds) const {
    Json body{{"data", std::move(data)}, {"target_feeds", feedList(targetFeeds)}};
    co_return decode::reaction(co_await m_transport->send("PUT", QLatin1String("reaction/") + reactionId, {}, std::move(body)));
}

// The answer body is discarded; a non-2xx status still throws from send.
QCoro::Task<> FeedReactions::remove(QString reactionId) const {
    co_await m_transport->send("DELETE", QLatin1String("reaction/") + reactionId);
}

QCoro::Task<Reaction> FeedReactions::get(QString reactionId) const {
    co_return decode::reaction(co_await m_transport->send("GET", QLatin1String("reaction/") + reactionId));
}

QCoro::Task<ReactionsPage> FeedReactions::filter(QString lookup, QString value, QString kind, int limit,
                                                 QString idLt) const {
    // Kind becomes both a path segment and a query pair, e.g. filter("activity_id", "a1", "like")
    // requests reaction/activity_id/a1/like/ with kind=like&limit=10.
    QString path = QLatin1String("reaction/%1/%2").arg(lookup, value);
    Query query;
    if (!kind.isEmpty()) {
        path += QLatin1Char('/') + kind;
        query.emplace_back(QLatin1String("kind"), kind);
    }
    query.emplace_back(QLatin1String("limit"), QString::number(limit));
    // id_lt is the paging cursor: passing the oldest id already seen asks for the reactions after
    // it in the newest-first order.
    if (!idLt.isEmpty())
        query.emplace_back(QLatin1String("id_lt"), idLt);
    co_return decode::reactions(co_await m_transport->send("GET", path, std::move(query)));
}

}  // namespace feedkit
