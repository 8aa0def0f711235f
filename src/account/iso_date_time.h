#pragma once
// ISO-8601 date-time text as the account records carry it ("deactivate_at").

#include <QDateTime>
#include <QString>

#include <optional>

namespace account {

// Reads "YYYY-MM-DD", optionally followed by "T" (or a blank) and "HH:MM", ":SS" and a
// fraction of a second, then "Z" or an offset "+HH:MM" / "+HHMM" / "+HH". Without a zone
// the time is local; with one it is converted to UTC. Digits past milliseconds are
// dropped. Nothing when the text is not such a date-time or names no real moment.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

// "YYYY-MM-DDTHH:MM:SS.mmm": local times as they are, any other time in UTC followed by "Z".
QString isoDateTimeText(const QDateTime &time);

}  // namespace account
