/*
 * Thin wrappers that hand parsing, formatting and QDateTime conversion to the platform helpers,
 * plus a clock reading, keeping 0 as the "no time" value at the QDateTime boundary.
 */
#include "chatkit/core/timestamp.h"

#include "wire_time.h"

#include <chrono>

namespace chatkit {

std::optional<Timestamp> parseTimestamp(std::string_view text) {
    return platform::parseEpochMicros(text);
}

std::string formatTimestamp(Timestamp t) {
    return platform::formatWireTime(t);
}

QString formatTimestampQ(Timestamp t) {
    return platform::formatWireTimeQ(t);
}

Timestamp nowTimestamp() {
    using namespace std::chrono;
    // Whole microseconds from the system clock, which is not monotonic, so two readings can go
    // backwards if the clock is reset.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QDateTime toDateTime(Timestamp t) {
    return t == 0 ? QDateTime() : platform::dateTimeFromMicros(t);
}

Timestamp fromDateTime(const QDateTime &dt) {
    return platform::epochMicros(dt);
}

}  // namespace chatkit
