#pragma once
// Times on the feed service's wire: activity times are UTC without a zone
// ("2024-05-01T10:00:00.000000"); users and reactions use RFC 3339 with a "Z".

#include <QDateTime>

#include <string_view>

namespace feedkit {

// Reads either form (a missing zone means UTC); invalid when the text is not a time.
QDateTime parseServiceTime(std::string_view text);
// The activity form, in UTC with microseconds and no zone.
QString formatActivityTime(const QDateTime &time);

}  // namespace feedkit
