/*
 * Converts between QDateTime and the feed service's wire text. parseServiceTime checks the fixed
 * separators by position, reads the fields with digits, then an optional fraction and zone, and
 * returns a UTC QDateTime, or an invalid one on any mismatch. formatActivityTime writes the
 * zone-less UTC form.
 */
#include "feed_time.h"

#include <QTimeZone>

namespace feedkit {

namespace {
// Reads `count` digits at `pos`; -1 when they are not all digits.
int digits(std::string_view text, size_t pos, size_t count) {
    // An out-of-range read reports -1 just like a non-digit, so short text is never indexed past
    // its end.
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}
}  // namespace

QDateTime parseServiceTime(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS[.f...][Z|+HH:MM|-HHMM]
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
        text[13] != ':' || text[16] != ':')
        return {};
    // A non-digit month, day or clock field gives -1, which makes the date or time invalid in the
    // check below.
    const QDate date(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
    const QTime clock(digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2));
    if (!date.isValid() || !clock.isValid())
        return {};
    size_t pos = 19;
    int millis = 0;
    // Only the first three fraction digits count: extra digits are skipped and fewer are scaled
    // up, so ".5" gives 500 ms and ".123456" gives 123 ms.
    if (pos < text.size() && text[pos] == '.') {
        size_t n = 0;
        ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (n < 3)
                millis = millis * 10 + (text[pos] - '0');
            ++n;
            ++pos;
        }
        // A dot with no digits after it is rejected.
        if (n == 0)
            return {};
        for (size_t i = n; i < 3; ++i)
            millis *= 10;
    }
    int offsetSeconds = 0;
    if (pos < text.size()) {
        const char sign = text[pos];
        // Z must be the last character; any other trailing text makes the whole time invalid.
        if (sign == 'Z' && pos + 1 == text.size()) {
            // UTC
        } else if ((sign == '+' || sign == '-') && (text.size() - pos == 6 || text.size() - pos == 5)) {
            // Six remaining characters mean "+HH:MM" and five mean "+HHMM"; e.g. "-05:30" gives
            // -19800 seconds.
            const bool colon = text.size() - pos == 6;
            const int hours = digits(text, pos + 1, 2);
            const int minutes = digits(text, pos + (colon ? 4 : 3), 2);
            if (hours < 0 || minutes < 0 || (colon && text[pos + 3] != ':'))
                return {};
            offsetSeconds = (sign == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
        } else {
            return {};
        }
    }
    QDateTime utc(date, clock.addMSecs(0), QTimeZone::utc());
    // Subtracting the offset turns local time into UTC: 12:00 at +02:00 becomes 10:00 UTC.
    return utc.addMSecs(millis).addSecs(-offsetSeconds);
}

QString formatActivityTime(const QDateTime &time) {
    // Qt formats milliseconds only, so three zeros pad the fraction to six digits: 10:00:00.123
    // ends in "T10:00:00.123000".
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000");
}

}  // namespace feedkit
