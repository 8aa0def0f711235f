/*
 * Converts instants to New York local time, looking the zone up only once per process.
 */
#include "util/time_zone.h"

#include <QTimeZone>

#include <stdexcept>

QDateTime convertTimeToEST(const QDateTime &time) {
    static const QTimeZone zone(QByteArrayLiteral("America/New_York"));
    if (!zone.isValid())
        throw std::runtime_error("the time-zone database has no America/New_York");
    return time.toTimeZone(zone);
}
