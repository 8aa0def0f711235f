/*
 * Reads and writes date-time texts without allocating. One template, `parse`, serves both byte and
 * UTF-16 input. It checks the date and time at fixed positions, then the fraction and zone, and
 * returns epoch seconds plus nanoseconds. Calendar conversion runs on a March-based year in both
 * directions, with floor division so times before 1970 work. `toDateTime` turns a parse result
 * into a `QDateTime`, and the format functions go the other way through `civilFromDays`.
 */
#include "wire_time.h"

#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <type_traits>

namespace platform {

namespace {

// Days from 1970-01-01 to a civil date of the proleptic Gregorian calendar.
qint64 daysFromCivil(int year, int month, int day) {
    // January and February count as the previous year, so a leap day falls at the end of the year.
    // Trace 2000-03-01: era 5, yearOfEra 0, dayOfYear 0, and 5·146097 − 719468 = 11017.
    year -= month <= 2;
    // Floor division for negative years, so each era starts on a multiple of 400.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = static_cast<int>(year - era * 400);
    // Months are shifted so March is 0 and February is 11; for example, April gives (153+2)/5 = 31
    // days before it.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // The constant makes 1970-01-01 come out as 0.
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    qint64 year;
    int month, day;
};

CivilDate civilFromDays(qint64 days) {
    // The inverse of `daysFromCivil`. For example, 11017 becomes 730485, giving era 5 and dayOfEra
    // 0, then month 3, day 1 and year 2000.
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // Adding 1 for January and February undoes the March-based year.
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

int daysInMonth(int year, int month) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : lengths[month - 1];
}

qint64 floorDiv(qint64 a, qint64 b) {
    // Rounds toward minus infinity. For example, floorDiv(−1, 1000000) is 0 − 1 = −1, not 0.
    return a / b - (a % b < 0);
}

template <typename Char>
unsigned unit(Char c) {
    // Goes through the unsigned type of the same width, so a negative char becomes 128 to 255
    // instead of sign-extending.
    return static_cast<unsigned>(static_cast<std::make_unsigned_t<Char>>(c));
}

bool isBlank(unsigned c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Two digits at `p` (the caller has checked the length); false when they are not digits.
template <typename Char>
bool twoDigits(const Char *p, int &out) {
    // For example, ':' gives 10 and ' ' wraps to a huge value, so both fail the "< 10" test.
    const unsigned tens = unit(p[0]) - '0', ones = unit(p[1]) - '0';
    out = static_cast<int>(tens * 10 + ones);
    return tens < 10 && ones < 10;
}

// Reads at fixed places first (the common forms are all of one length up to the seconds),
// then the optional fraction and zone. Unsigned arithmetic turns non-digits into values
// over 9, so one comparison checks a digit.
template <typename Char>
std::optional<WireTime> parse(const Char *s, size_t n) {
    while (n > 0 && isBlank(unit(s[0])))
        ++s, --n;
    while (n > 0 && isBlank(unit(s[n - 1])))
        --n;
    int century, yearOfCentury, month, day, hour = 0, minute = 0, second = 0;
    // The year is read as two digit pairs. For example, "2024-02-30" passes this step but fails
    // the day check below, since February 2024 has 29 days.
    if (n < 10 || !twoDigits(s, century) || !twoDigits(s + 2, yearOfCentury) || unit(s[4]) != '-' ||
        !twoDigits(s + 5, month) || unit(s[7]) != '-' || !twoDigits(s + 8, day))
        return std::nullopt;
    const int year = century * 100 + yearOfCentury;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    size_t pos = 10;
    int nanos = 0, offsetSeconds = 0;
    bool zoned = false;
    // A date alone is zoneless. Anything after the date must start with a separator and HH:MM, so
    // "2024-05-01Z" is rejected.
    if (pos < n) {
        const unsigned separator = unit(s[pos]);
        if ((separator != 'T' && separator != 't' && separator != ' ') || n < 16 || !twoDigits(s + 11, hour) ||
            unit(s[13]) != ':' || !twoDigits(s + 14, minute))
            return std::nullopt;
        pos = 16;
        if (pos < n && unit(s[pos]) == ':') {
            if (n < 19 || !twoDigits(s + 17, second))
                return std::nullopt;
            pos = 19;
            if (pos < n && (unit(s[pos]) == '.' || unit(s[pos]) == ',')) {
                const size_t first = ++pos;
                // All fraction digits are consumed, but only the first nine are kept.
                for (unsigned digit; pos < n && (digit = unit(s[pos]) - '0') < 10; ++pos)
                    if (pos - first < 9)
                        nanos = nanos * 10 + static_cast<int>(digit);
                if (pos == first)
                    return std::nullopt;
                static constexpr int scale[] = {1, 100000000, 10000000, 1000000, 100000, 10000, 1000, 100, 10, 1};
                // For example, ".5" has one digit, so 5 × 100000000 = 500000000 ns. Twelve digits
                // keep nine, with a scale of 1.
                nanos *= scale[std::min<size_t>(pos - first, 9)];
            }
        }
        // Second 60 passes here. The sum below turns it into the next minute's first second.
        if (hour > 23 || minute > 59 || second > 60)
            return std::nullopt;
        if (pos < n) {
            const unsigned sign = unit(s[pos]);
            if (sign == 'Z' || sign == 'z') {
                ++pos;
            } else if (sign == '+' || sign == '-') {
                int offsetHours, offsetMinutes = 0;
                // An offset needs at least a sign and two hour digits ("+05").
                if (pos + 3 > n || !twoDigits(s + pos + 1, offsetHours))
                    return std::nullopt;
                pos += 3;
                const size_t minutesAt = pos < n && unit(s[pos]) == ':' ? pos + 1 : pos;
                // Minutes are read after a colon, or when more text follows the hours. A trailing
                // "+05:" therefore fails, while "+05" alone keeps 0 minutes.
                if (minutesAt < n || minutesAt != pos) {
                    if (minutesAt + 2 > n || !twoDigits(s + minutesAt, offsetMinutes))
                        return std::nullopt;
                    pos = minutesAt + 2;
                }
                if (offsetHours > 23 || offsetMinutes > 59)
                    return std::nullopt;
                // For example, "+05:30" is 19800 s. It is subtracted below, so 10:00+05:30 becomes
                // 04:30 UTC.
                offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (sign == '-' ? -1 : 1);
            } else {
                return std::nullopt;
            }
            zoned = true;
        }
    }
    // Any leftover character, including text after the zone, rejects the whole string.
    if (pos != n)
        return std::nullopt;
    // For example, "1970-01-02T00:00:00-01:00" gives 86400 + 3600 = 90000.
    const qint64 seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    return WireTime{seconds, nanos, zoned};
}

QDateTime toDateTime(const std::optional<WireTime> &time, Zoneless zoneless) {
    if (!time)
        return {};
    // Nanoseconds are cut down to whole milliseconds.
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(time->msecs(), QTimeZone::utc());
    if (time->zoned || zoneless == Zoneless::Utc)
        return utc;
    // A zoneless local text reuses the UTC wall-clock fields as local time.
    const QDateTime local(utc.date(), utc.time());
    // A wall-clock time the local zone skips names no moment; depending on the Qt version
    // it comes back invalid or moved.
    return local.isValid() && local.time() == utc.time() ? local : QDateTime();
}

}  // namespace

std::optional<WireTime> parseWireTime(std::string_view text) {
    return parse(text.data(), text.size());
}

std::optional<WireTime> parseWireTime(QStringView text) {
    // UTF-16 units outside ASCII stay above every accepted character, so they fail like any other
    // non-digit.
    return parse(text.utf16(), static_cast<size_t>(text.size()));
}

std::optional<EpochMicros> parseEpochMicros(std::string_view text) {
    const std::optional<WireTime> time = parseWireTime(text);
    // Nanoseconds are truncated to microseconds.
    return time ? std::optional(time->micros()) : std::nullopt;
}

QDateTime parseDateTime(std::string_view text, Zoneless zoneless) {
    return toDateTime(parseWireTime(text), zoneless);
}

QDateTime parseDateTime(QStringView text, Zoneless zoneless) {
    return toDateTime(parseWireTime(text), zoneless);
}

std::string formatWireTime(EpochMicros time, ZoneSuffix suffix) {
    // Trace −1 µs: seconds −1, days −1, secondOfDay 86399, giving 1969-12-31T23:59:59.999999.
    const qint64 seconds = floorDiv(time, 1000000);
    const qint64 days = floorDiv(seconds, 86400);
    const qint64 secondOfDay = seconds - days * 86400;
    const CivilDate date = civilFromDays(days);
    char buffer[48];
    const int length = std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02dT%02lld:%02lld:%02lld.%06lld%s",
                                     static_cast<long long>(date.year), date.month, date.day,
                                     static_cast<long long>(secondOfDay / 3600),
                                     static_cast<long long>(secondOfDay / 60 % 60),
                                     static_cast<long long>(secondOfDay % 60),
                                     static_cast<long long>(time - seconds * 1000000),
                                     suffix == ZoneSuffix::Z ? "Z" : "");
    // A negative length gives an empty string, and a truncated output is cut to what the buffer
    // holds.
    return std::string(buffer, std::min(static_cast<size_t>(std::max(length, 0)), sizeof buffer - 1));
}

QString formatWireTimeQ(EpochMicros time, ZoneSuffix suffix) {
    return QString::fromStdString(formatWireTime(time, suffix));
}

QString formatRecordDateTime(const QDateTime &time) {
    if (time.timeSpec() == Qt::LocalTime) {
        // The wall-clock fields are relabelled as UTC so they are written unchanged without a
        // suffix. This matches reading back with `Zoneless::Local`: local 10:00 becomes
        // "…T10:00:00.000000".
        const QDateTime wallClock(time.date(), time.time(), QTimeZone::utc());
        return formatWireTimeQ(epochMicros(wallClock), ZoneSuffix::None);
    }
    // UTC, offset and time-zone values are converted to UTC and written with "Z".
    return formatWireTimeQ(epochMicros(time));
}

EpochMicros epochMicros(const QDateTime &time) {
    // An invalid time maps to 0, the epoch itself.
    return time.isValid() ? time.toMSecsSinceEpoch() * 1000 : 0;
}

QDateTime dateTimeFromMicros(EpochMicros time) {
    // Floor division, so −1 µs becomes −1 ms rather than 0.
    return QDateTime::fromMSecsSinceEpoch(floorDiv(time, 1000), QTimeZone::utc());
}

}  // namespace platform
