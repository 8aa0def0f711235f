/*
 * Reads and writes ISO-8601 date-times, using one regular expression for parsing and Qt date
 * checks for real calendar values.
 */
#include "iso_date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace account {

std::optional<QDateTime> parseIsoDateTime(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2}))"
        R"((?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)"
        R"(([Zz]|([+-])(\d{2})(?::?(\d{2}))?)?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    auto number = [&m](int group) { return m.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QString fraction = m.captured(7);
    // The fraction is padded and cut to three digits: ".5" gives 500 ms, ".123456" gives 123.
    const int millis = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
    const QTime time(number(4), number(5), number(6), millis);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    const QString zone = m.captured(8);
    if (zone.isEmpty()) {
        const QDateTime local(date, time);
        // Local date-times are checked separately because no zone arithmetic follows.
        return local.isValid() ? std::optional(local) : std::nullopt;
    }
    QDateTime utc(date, time, QTimeZone::utc());
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
        // A missing minutes group reads as 0, so "+05" is five hours.
        const int hours = number(10), minutes = number(11);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int offsetSeconds = (hours * 60 + minutes) * 60;
        // A positive offset means local time is ahead of UTC, so it is subtracted: 12:00+02:00
        // becomes 10:00Z.
        utc = utc.addSecs(m.captured(9) == QLatin1String("-") ? offsetSeconds : -offsetSeconds);
    }
    return utc;
}

QString isoDateTimeText(const QDateTime &time) {
    const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
    // Local times get no zone marker; UTC or offset times are converted and marked "Z".
    if (time.timeSpec() == Qt::LocalTime)
        return time.toString(format);
    return time.toUTC().toString(format) + QLatin1Char('Z');
}

}  // namespace account
