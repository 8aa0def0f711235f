/*
 * Computes back-off delays as a random point between a low and a high bound that both grow with
 * the failure count; zero or negative counts act as 1.
 */
#include "chatkit/transport/backoff.h"

#include <QRandomGenerator>

#include <algorithm>

namespace chatkit {

std::chrono::milliseconds reconnectDelay(int failures, double fraction) {
    const int n = std::max(1, failures);
    // For 3 failures low is 4000 and high is 6500, so the delay is 4 to 6.5 s. From 14 failures
    // low also reaches the 25000 cap and the delay is fixed.
    const qint64 low = std::min<qint64>(std::max<qint64>(250, (n - 1) * 2000LL), 25000);
    const qint64 high = std::min<qint64>(500 + n * 2000LL, 25000);
    if (high <= low)
        return std::chrono::milliseconds(low);
    return std::chrono::milliseconds(low + static_cast<qint64>(fraction * static_cast<double>(high - low)));
}

std::chrono::milliseconds reconnectDelay(int failures) {
    return reconnectDelay(failures, QRandomGenerator::global()->generateDouble());
}

std::chrono::milliseconds retryDelay(int failures) {
    const int n = std::clamp(failures, 1, 6);
    // Failures are clamped to 1–6. For 3 the base is 2000, so the delay is 1 to 2 s. For 6 the
    // base would be 16000 and is capped to 10000.
    const qint64 base = std::min<qint64>(500LL << (n - 1), 10000);
    return std::chrono::milliseconds(base / 2 + static_cast<qint64>(QRandomGenerator::global()->generateDouble() *
                                                                     static_cast<double>(base / 2)));
}

}  // namespace chatkit
