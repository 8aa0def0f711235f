#pragma once
// Decodes the feed service's JSON answers into typed values (simdjson underneath). A body
// of the wrong shape throws FeedError::badResponse; unknown fields are kept as extra data.

#include "feed_error.h"
#include "feed_models.h"

#include <QByteArray>

namespace feedkit::decode {

FeedUser user(const QByteArray &body);
Activity activity(const QByteArray &body);
std::vector<Activity> activityList(const QByteArray &body);  // {"activities": [...]}
ActivitiesPage activities(const QByteArray &body);
Reaction reaction(const QByteArray &body);
ReactionsPage reactions(const QByteArray &body);
std::vector<Follow> follows(const QByteArray &body);
// The "file" address of an upload or image-read answer.
QString fileUrl(const QByteArray &body);
// The service's error body for a failed call; falls back to `fallback` when the body is
// not the service's error JSON.
FeedError error(int status, const QByteArray &body, const QString &fallback);

}  // namespace feedkit::decode
