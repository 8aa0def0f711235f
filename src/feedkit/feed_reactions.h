#pragma once
// Reactions: add (on an activity or as a child of a reaction), update, delete, get, list.

#include "feed_transport.h"

#include <memory>

namespace feedkit {

class FeedReactions {
public:
    explicit FeedReactions(std::shared_ptr<FeedTransport> transport);

    // `userId` may be left empty: the service takes the token's user.
    QCoro::Task<Reaction> add(QString kind, QString activityId, Json data = Json::object(), QString userId = {},
                              QStringList targetFeeds = {}) const;
    QCoro::Task<Reaction> addChild(QString kind, QString parentId, Json data = Json::object(),
                                   QStringList targetFeeds = {}) const;
    // Replaces the reaction's data.
    QCoro::Task<Reaction> update(QString reactionId, Json data, QStringList targetFeeds = {}) const;
    QCoro::Task<> remove(QString reactionId) const;
    QCoro::Task<Reaction> get(QString reactionId) const;
    // Reactions on an activity (`lookup` "activity_id"), by a user ("user_id") or children
    // of a reaction ("reaction_id"), newest first; `kind` may be empty.
    QCoro::Task<ReactionsPage> filter(QString lookup, QString value, QString kind = {}, int limit = 10,
                                      QString idLt = {}) const;

private:
    std::shared_ptr<FeedTransport> m_transport;
};

}  // namespace feedkit
