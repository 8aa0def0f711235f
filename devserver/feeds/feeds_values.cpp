/*
 * Holds the feed service's value rules: character checks for slugs and user ids, parsing of
 * "slug:user" feed ids, and activity times. Times go through the shared wire-time parser and come
 * back out with no zone suffix. timeUuid turns such a normalised time into a time-ordered id.
 */
#include "feeds_values.h"

#include "wire_time.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace dev::feeds {

bool validSlug(const QString &slug) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    return re.match(slug).hasMatch();
}

bool validUserId(const QString &id) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return re.match(id).hasMatch();
}

// The split is at the first colon, so "a:b:c" gives user "b:c", which then fails the user-id
// check. An empty part also fails, because both patterns need at least one character.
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
    const std::optional<platform::WireTime> time = platform::parseWireTime(QStringView(text));
    if (!time)
        return std::nullopt;
    return platform::formatWireTimeQ(time->micros(), platform::ZoneSuffix::None);
}

QString activityTimeNow() {
    return platform::formatWireTimeQ(platform::epochMicros(QDateTime::currentDateTimeUtc()), platform::ZoneSuffix::None);
}

QString timeUuid(const QString &normalisedTime, quint64 sequence) {
    // 100-nanosecond intervals since 1582-10-15, the UUID epoch.
    const qint64 micros = platform::parseWireTime(QStringView(normalisedTime)).value_or(platform::WireTime()).micros();
    const quint64 ts = static_cast<quint64>(micros) * 10 + 0x01B21DD213814000ULL;
    // The node value is drawn once per process, so every id made in one run ends with the same
    // last field.
    static const quint64 node = QRandomGenerator::system()->generate64() | 0x010000000000ULL;
    // The fields are, in order: the low 32 bits of the timestamp, the next 16 bits, the top 12
    // bits with version nibble 1, the 14-bit sequence with the variant bits set to 10, and the
    // 48-bit node.
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(ts & 0xffffffffULL, 8, 16, QLatin1Char('0'))
        .arg((ts >> 32) & 0xffffULL, 4, 16, QLatin1Char('0'))
        .arg(((ts >> 48) & 0x0fffULL) | 0x1000ULL, 4, 16, QLatin1Char('0'))
        .arg((sequence & 0x3fffULL) | 0x8000ULL, 4, 16, QLatin1Char('0'))
        .arg(node & 0xffffffffffffULL, 12, 16, QLatin1Char('0'));
}

}  // namespace dev::feeds
