/*
 * Sends the feed service's user requests through a transport that is shared with the FlatFeed,
 * FeedReactions and ImageStorage objects it creates. Each user call builds a query and a JSON
 * body, awaits one send, and decodes the answer with decode::user. setUser installs the token
 * before its get-or-create request and records the stored user only when that request returns.
 */
#include "feed_client.h"

#include "feed_decode.h"

#include <QPointer>

namespace feedkit {

FeedClient::FeedClient(const QString &apiKey, const QUrl &baseUrl, QObject *parent)
    : QObject(parent), m_transport(std::make_shared<FeedTransport>(baseUrl, apiKey)) {}

// The token is set before awaiting, so it stays set even if the request throws, while
// m_currentUser changes only on success. extraData is used only when it is a non-empty object. The
// QPointer lets the assignment be skipped if the client is destroyed while the request is pending.
QCoro::Task<FeedUser> FeedClient::setUser(FeedUser user, QString token, Json extraData) {
    m_transport->setToken(token);
    const Json data = extraData.is_object() && !extraData.empty() ? extraData : user.data;
    QPointer<FeedClient> self(this);
    FeedUser stored = co_await createUser(user.id, data, true);
    if (self)
        self->m_currentUser = stored;
    co_return stored;
}

QCoro::Task<FeedUser> FeedClient::getUser(QString userId, bool withFollowCounts) const {
    Query query;
    if (withFollowCounts)
        query.emplace_back(QLatin1String("with_follow_counts"), QLatin1String("true"));
    co_return decode::user(co_await m_transport->send("GET", QLatin1String("user/") + userId, std::move(query)));
}

QCoro::Task<FeedUser> FeedClient::createUser(QString userId, Json data, bool getOrCreate) const {
    Query query;
    if (getOrCreate)
        query.emplace_back(QLatin1String("get_or_create"), QLatin1String("true"));
    // Non-object data is replaced by {}, so the body always carries a "data" object.
    Json body{{"id", userId.toStdString()}, {"data", data.is_object() ? std::move(data) : Json::object()}};
    co_return decode::user(co_await m_transport->send("POST", QLatin1String("user"), std::move(query), std::move(body)));
}

QCoro::Task<FeedUser> FeedClient::updateUser(QString userId, Json data) const {
    Json body{{"data", data.is_object() ? std::move(data) : Json::object()}};
    co_return decode::user(co_await m_transport->send("PUT", QLatin1String("user/") + userId, {}, std::move(body)));
}

FlatFeed FeedClient::flatFeed(const QString &slug, const QString &userId) const {
    // Before any successful setUser, the feed gets an empty string as the user's ref.
    return FlatFeed(m_transport, slug, userId, m_currentUser ? m_currentUser->ref() : QString());
}

}  // namespace feedkit
