#include "feeds_values.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>

namespace dev::feeds {

bool validSlug(const QString &slug) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    return re.match(slug).hasMatch();
}

bool validUserId(const QString &id) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return re.match(id).hasMatch();
}

std::optional<FeedId> parseFeedId(const QString &text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    FeedId id{text.left(colon), text.mid(colon + 1)};
    if (!validSlug(id.slug) || !validUserId(id.user))
        return std::nullopt;
    return id;
}

std::optional<QString> normaliseActivityTime(const QString &text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2}:\d{2})(?:\.(\d{1,9}))?(Z|[+-]\d{2}:?\d{2})?$)"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QDateTime t = QDateTime::fromString(m.captured(1) + QLatin1Char('T') + m.captured(2), Qt::ISODate);
    if (!t.isValid())
        return std::nullopt;
    t.setTimeZone(QTimeZone::utc());
    const QString zone = m.captured(4);
    if (!zone.isEmpty() && zone != QLatin1String("Z")) {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int seconds = (digits.left(2).toInt() * 60 + digits.mid(2).toInt()) * 60;
        t = t.addSecs(zone.startsWith(QLatin1Char('-')) ? seconds : -seconds);
    }
    const QString micros = (m.captured(3) + QStringLiteral("000000")).left(6);
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) + micros;
}

QString activityTimeNow() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000");
}

QString timeUuid(const QString &normalisedTime, quint64 sequence) {
    // 100-nanosecond intervals since 1582-10-15, the UUID epoch.
    QDateTime t = QDateTime::fromString(normalisedTime.left(19), Qt::ISODate);
    t.setTimeZone(QTimeZone::utc());
    const qint64 micros = t.toSecsSinceEpoch() * 1000000 + normalisedTime.mid(20, 6).toLongLong();
    const quint64 ts = static_cast<quint64>(micros) * 10 + 0x01B21DD213814000ULL;
    static const quint64 node = QRandomGenerator::system()->generate64() | 0x010000000000ULL;
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(ts & 0xffffffffULL, 8, 16, QLatin1Char('0'))
        .arg((ts >> 32) & 0xffffULL, 4, 16, QLatin1Char('0'))
        .arg(((ts >> 48) & 0x0fffULL) | 0x1000ULL, 4, 16, QLatin1Char('0'))
        .arg((sequence & 0x3fffULL) | 0x8000ULL, 4, 16, QLatin1Char('0'))
        .arg(node & 0xffffffffffffULL, 12, 16, QLatin1Char('0'));
}

}  // namespace dev::feeds
