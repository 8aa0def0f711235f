/*
 * Formats and parses the feed's texts: New York stamps for foreign ids and card lines,
 * URL-component encoding, actor references reduced to user ids, chat user queries built as ordered
 * JSON, and a readable message from a caught exception. newYorkStamp lets a failure of
 * convertTimeToEST propagate, while postedOnLine absorbs a runtime_error and shows the time
 * unconverted.
 */
#include "feed/feed_formats.h"

#include "util/time_zone.h"

#include <feed_error.h>

#include <QByteArray>
#include <QUrl>

#include <stdexcept>

QString newYorkStamp(std::chrono::system_clock::time_point instant) {
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(instant.time_since_epoch()).count();
    // Floor division: instants before 1970 keep a positive sub-millisecond part.
    const qint64 millis = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    // Example: micros = -1500 gives millis = -2 and extraMicros = 500; micros = 1234567 gives 1234
    // and 567, so extraMicros always stays in 0..999.
    const int extraMicros = int(micros - millis * 1000);
    const QDateTime eastern = convertTimeToEST(QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC));
    QString text = eastern.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // The three digits follow zzz directly, so .123 and 456 make .123456; a whole millisecond adds
    // nothing.
    if (extraMicros != 0)
        text += QStringLiteral("%1").arg(extraMicros, 3, 10, QLatin1Char('0'));
    // offsetFromUtc is in seconds: -14400 becomes -240 minutes, magnitude 240, written as -0400.
    const int offsetMinutes = eastern.offsetFromUtc() / 60;
    const int magnitude = std::abs(offsetMinutes);
    text += QStringLiteral("%1%2%3")
                .arg(offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
                .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
    return text;
}

QString postedOnLine(const QDateTime &time) {
    QDateTime shown = time;
    try {
        shown = convertTimeToEST(time);
    } catch (const std::runtime_error &) {
        // Without the zone data the time is shown as the service gave it.
    }
    return QStringLiteral("Posted on ") + shown.toString(QStringLiteral("M/d/yyyy")) + QStringLiteral("  ") +
           shown.toString(QStringLiteral("HH:mm"));
}

QString encodeUrlComponent(const QString &text) {
    // The second argument adds characters to leave unescaped beyond Qt's default set, matching
    // encodeURIComponent; the Latin-1 conversion cannot lose anything because the result is ASCII.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

QString decodeUrlComponent(const QString &text) {
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QString actorUserId(const QString &actor) {
    QString id = actor;
    // remove works on the copy and removes every occurrence, not only a leading prefix.
    return id.remove(QStringLiteral("SU:"));
}

bool isWriter(const QString &userId, const QString &actor) {
    // An empty userId never matches, even when the actor reduces to an empty id.
    return !userId.isEmpty() && userId == actorUserId(actor);
}

QStringList writerIds(const QStringList &actors) {
    QStringList ids;
    for (const QString &actor : actors) {
        const QString id = actorUserId(actor);
        // Drops empty ids and repeats while keeping first-seen order.
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    }
    return ids;
}

nlohmann::ordered_json writersFilter(const QStringList &actors) {
    using Json = nlohmann::ordered_json;
    const QStringList ids = writerIds(actors);
    auto one = [](const QString &id) { return Json{{"id", Json{{"$eq", id.toStdString()}}}}; };
    // A null Json means no query, for instance when every actor reduces to an empty id.
    if (ids.isEmpty())
        return nullptr;
    if (ids.size() == 1)
        return one(ids.first());
    Json any = Json::array();
    for (const QString &id : ids)
        any.push_back(one(id));
    return Json{{"$or", any}};
}

nlohmann::ordered_json staffFilter() {
    using Json = nlohmann::ordered_json;
    auto withRole = [](const char *role) {
        // Each role is paired in an "$and" with a "teams" condition holding an empty object.
        return Json{{"$and", Json::array({Json{{"role", Json{{"$eq", role}}}}, Json{{"teams", Json::object()}}})}};
    };
    return Json{{"$or", Json::array({withRole("customer_service"), withRole("admin")})}};
}

QString failureMessage(std::exception_ptr error) {
    // Rethrowing is the way to inspect an exception_ptr; the feed kit's error is tried before the
    // generic std::exception so its detail can be used.
    try {
        std::rethrow_exception(error);
    } catch (const feedkit::FeedError &e) {
        return e.detail().isEmpty() ? QString::fromUtf8(e.what()) : e.detail();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
