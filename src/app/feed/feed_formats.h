#pragma once
// The texts the timeline writes and reads: the foreign id's New York stamp, the card's
// "Posted on" line, stored image addresses (encoded as a URL component) and the writer
// of an activity, named by its actor reference "SU:<user id>".

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>

// The instant in New York time as "2024-05-06 07:08:09.123-0400": milliseconds, three
// more digits when the microseconds are not a whole millisecond, and that instant's own
// offset (-0500 in winter). Throws std::runtime_error without the time-zone data.
QString newYorkStamp(std::chrono::system_clock::time_point instant);

// "Posted on 5/6/2024  07:08" (two blanks), in New York time, in fixed numeric formats;
// the time as given when New York time is unavailable.
QString postedOnLine(const QDateTime &time);

// encodeURIComponent: every byte of the UTF-8 text except A-Z a-z 0-9 - _ . ! ~ * ' ( )
// is written as %XX.
QString encodeUrlComponent(const QString &text);
// The inverse; a malformed escape is kept as it stands.
QString decodeUrlComponent(const QString &text);

// The user id of an actor reference: every "SU:" removed.
QString actorUserId(const QString &actor);
// Whether `userId` wrote the activity of `actor`: the whole id, never a part of it.
bool isWriter(const QString &userId, const QString &actor);

// The chat user query for the writers of `actors`: ids with "SU:" removed, empty ones
// dropped, each once, in first-seen order. {"id": {"$eq": id}} for one, {"$or": [...]}
// for several; null when there is none.
nlohmann::ordered_json writersFilter(const QStringList &actors);
// The writer ids writersFilter asks for.
QStringList writerIds(const QStringList &actors);

// The chat user query for the staff: customer service and administrators.
nlohmann::ordered_json staffFilter();

// What a failed feed or chat call says, for a snack bar or a note: the service's detail
// when it gave one.
QString failureMessage(std::exception_ptr error);
