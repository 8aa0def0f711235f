#pragma once
// Date-time texts as the chat, feed and account services and the devserver write them.
//
// Read: "YYYY-MM-DD", then optionally "T", "t" or a blank and "HH:MM", ":SS" (60 for a leap
// second, which counts as the next minute's first second), and a fraction of a second after
// "." or "," (any number of digits, nanoseconds kept), then "Z", "z", "+HH:MM", "+HHMM",
// "+HH" (or with "-"), or no zone at all. Blanks around the text are ignored. Nothing is
// allocated: the chat kit reads thousands of these per answer.
//
// A text without zone names no moment by itself: the services mean UTC (the feed service
// writes activity times so); records people type mean their local time. Callers say which.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Microseconds since 1970-01-01T00:00:00Z.
using EpochMicros = qint64;

struct WireTime {
    qint64 seconds = 0;  // since the epoch; a text without zone read as UTC
    int nanos = 0;       // 0 to 999,999,999
    bool zoned = false;  // the text gave "Z" or an offset

    EpochMicros micros() const { return seconds * 1000000 + nanos / 1000; }
    qint64 msecs() const { return seconds * 1000 + nanos / 1000000; }
};

std::optional<WireTime> parseWireTime(std::string_view text);
std::optional<WireTime> parseWireTime(QStringView text);

// The moment, a text without zone read as UTC; nothing when the text is not a time.
std::optional<EpochMicros> parseEpochMicros(std::string_view text);

enum class Zoneless { Utc, Local };
// Millisecond precision; invalid when the text is not a time (or, read as local time,
// names a wall-clock time the local zone skips). Zoned and UTC texts give a UTC QDateTime,
// local ones a local QDateTime.
QDateTime parseDateTime(std::string_view text, Zoneless zoneless = Zoneless::Utc);
QDateTime parseDateTime(QStringView text, Zoneless zoneless = Zoneless::Utc);

// "Z" for RFC 3339 in UTC; None for the feed service's activity times (UTC, no zone).
enum class ZoneSuffix { Z, None };
// "2024-05-01T10:00:00.123456Z": always six fractional digits, so equal forms sort as text.
std::string formatWireTime(EpochMicros time, ZoneSuffix suffix = ZoneSuffix::Z);
QString formatWireTimeQ(EpochMicros time, ZoneSuffix suffix = ZoneSuffix::Z);
// For records people write: a local time as its wall clock without zone, the form it was
// read from (Zoneless::Local), any other time in UTC with "Z".
QString formatRecordDateTime(const QDateTime &time);

EpochMicros epochMicros(const QDateTime &time);  // from milliseconds: invalid gives 0
QDateTime dateTimeFromMicros(EpochMicros time);  // UTC, milliseconds rounded down

}  // namespace platform
