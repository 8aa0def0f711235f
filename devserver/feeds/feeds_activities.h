#pragma once
// Flat feeds: adding and removing activities with fan-out to followers, and follows with
// activity copy. An activity is stored once; each feed holds entries that point at it.

#include "feeds_api.h"
#include "feeds_values.h"

namespace dev::feeds {

class Activities {
public:
    Activities(Context &context, Api &api, QStringList flatGroups);

    // A feed id from path parts, checked against the alphabets and the configured groups.
    FeedId feed(const QString &slug, const QString &user) const;
    // Stores `activity` in `feed` (checked for shape, not for permission) and returns it.
    Json add(const FeedId &feed, const Json &activity);
    void follow(const FeedId &feed, const FeedId &target, int copyLimit);

    // The activity columns that `activityJson` reads, in order, for SELECTs over
    // feed_activities aliased "a".
    static const QString &columns();
    // The stored activity as the service shows it; `origin` is the entry's origin feed.
    static Json activityJson(const QSqlQuery &row, const QVariant &origin);

private:
    Answer addHandler(const Call &call);
    Answer removeHandler(const Call &call);
    Answer followHandler(const Call &call);
    Answer unfollowHandler(const Call &call);
    Answer followList(const Call &call, bool followers);

    FeedId ownFeed(const Call &call) const;
    FeedId parsedFeed(const QString &text) const;

    Context &m_ctx;
    QStringList m_groups;
};

}  // namespace dev::feeds
