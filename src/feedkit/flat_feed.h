#pragma once
// A handle on one flat feed "slug:user": reads (raw or enriched), adding and removing
// activities, following other feeds and listing follows.

#include "feed_transport.h"

#include <memory>

namespace feedkit {

class FlatFeed {
public:
    FlatFeed(std::shared_ptr<FeedTransport> transport, QString slug, QString userId, QString actorRef);

    QString id() const { return m_slug + QLatin1Char(':') + m_userId; }

    QCoro::Task<ActivitiesPage> getEnrichedActivities(FeedReadOptions options = {}) const;
    QCoro::Task<ActivitiesPage> getActivities(FeedReadOptions options = {}) const;
    // The stored activity; an empty actor is filled with the client's user.
    QCoro::Task<Activity> addActivity(NewActivity activity) const;
    QCoro::Task<> removeActivityById(QString activityId) const;
    QCoro::Task<> removeActivityByForeignId(QString foreignId) const;

    // Follows another flat feed, copying up to `activityCopyLimit` (0-1000) of its newest
    // activities into this one.
    QCoro::Task<> follow(FlatFeed target, int activityCopyLimit = 100) const;
    QCoro::Task<> unfollow(FlatFeed target, bool keepHistory = false) const;
    // `filter` restricts the answer to these feed ids.
    QCoro::Task<std::vector<Follow>> following(int limit = 25, int offset = 0, QStringList filter = {}) const;
    QCoro::Task<std::vector<Follow>> followers(int limit = 25, int offset = 0, QStringList filter = {}) const;

private:
    QString path() const { return QStringLiteral("feed/%1/%2").arg(m_slug, m_userId); }
    QCoro::Task<ActivitiesPage> read(QString path, FeedReadOptions options) const;
    QCoro::Task<std::vector<Follow>> follows(QString which, int limit, int offset, QStringList filter) const;

    std::shared_ptr<FeedTransport> m_transport;
    QString m_slug;
    QString m_userId;
    QString m_actorRef;
};

}  // namespace feedkit
