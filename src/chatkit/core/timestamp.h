#pragma once
// Instants as microseconds since the Unix epoch (UTC). The service sends RFC 3339 texts
// with 0-9 fractional digits; microseconds keep them exact enough to compare and cheap
// to store. 0 means "no time".

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace chatkit {

using Timestamp = qint64;

// Parses "2024-05-01T10:00:00.123456Z" or with a "+hh:mm" offset; nullopt when malformed.
std::optional<Timestamp> parseTimestamp(std::string_view text);
// RFC 3339 in UTC with microseconds and "Z".
std::string formatTimestamp(Timestamp t);
QString formatTimestampQ(Timestamp t);
Timestamp nowTimestamp();
QDateTime toDateTime(Timestamp t);  // invalid QDateTime for 0
Timestamp fromDateTime(const QDateTime &dt);

}  // namespace chatkit
