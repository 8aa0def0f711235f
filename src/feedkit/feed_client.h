#pragma once
// The client of the Stream activity-feed service: made with the service's base URL and
// the API key; every call after setUser acts as that user with the user's token.

#include "feed_reactions.h"
#include "flat_feed.h"
#include "image_storage.h"

#include <QObject>

namespace feedkit {

class FeedClient : public QObject {
    Q_OBJECT
public:
    // `baseUrl` ends with "/api/", e.g. https://api.stream-io-api.com/api/
    FeedClient(const QString &apiKey, const QUrl &baseUrl, QObject *parent = nullptr);

    // Gets or creates the feed user `user.id` with `extraData` (else `user.data`) and
    // makes it the client's user; later calls carry `token`.
    virtual QCoro::Task<FeedUser> setUser(FeedUser user, QString token, Json extraData = Json::object());
    // The user of the last successful setUser.
    const std::optional<FeedUser> &currentUser() const { return m_currentUser; }
    const QString &apiKey() const { return m_transport->apiKey(); }

    QCoro::Task<FeedUser> getUser(QString userId, bool withFollowCounts = false) const;
    // Creates a user; with `getOrCreate` an existing one is returned unchanged.
    QCoro::Task<FeedUser> createUser(QString userId, Json data, bool getOrCreate = false) const;
    // Replaces the user's data.
    QCoro::Task<FeedUser> updateUser(QString userId, Json data) const;

    FlatFeed flatFeed(const QString &slug, const QString &userId) const;
    FeedReactions reactions() const { return FeedReactions(m_transport); }
    ImageStorage images() const { return ImageStorage(m_transport); }

private:
    std::shared_ptr<FeedTransport> m_transport;
    std::optional<FeedUser> m_currentUser;
};

}  // namespace feedkit
