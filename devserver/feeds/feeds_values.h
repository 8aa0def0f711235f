#pragma once
// Value rules of the feed service: feed ids, activity times, time-ordered activity ids.

#include <QString>

#include <optional>

namespace dev::feeds {

// A feed id "slug:user", both parts checked against the service's alphabets.
struct FeedId {
    QString slug;
    QString user;
    QString text() const { return slug + QLatin1Char(':') + user; }
};

bool validSlug(const QString &slug);
bool validUserId(const QString &id);
// Parses "slug:user"; nothing when it is not of that form or uses other characters.
std::optional<FeedId> parseFeedId(const QString &text);

// Normalises an activity time to "YYYY-MM-DDTHH:MM:SS.ffffff" in UTC without a zone;
// a given time without zone is UTC.
std::optional<QString> normaliseActivityTime(const QString &text);
QString activityTimeNow();

// A version-1 UUID whose timestamp is the activity time (microsecond precision); the
// clock sequence is `sequence`, so ids made for equal times still differ.
QString timeUuid(const QString &normalisedTime, quint64 sequence);

}  // namespace dev::feeds
