#pragma once
// Whole numbers read from request JSON, which may be written as 12, 12.0 or 1.2e1, or be
// far out of range: out-of-range values are refused instead of converted (a double
// beyond 64 bits has no integer value, and the conversion would be undefined).

#include <QtGlobal>

#include <cmath>
#include <limits>
#include <optional>

namespace dev {

template <typename JsonValue>
std::optional<qint64> wholeNumber(const JsonValue &value) {
    if (value.is_number_unsigned()) {
        const auto n = value.template get<quint64>();
        if (n > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(n);
    }
    if (value.is_number_integer())
        return value.template get<qint64>();
    if (value.is_number_float()) {
        const double d = value.template get<double>();
        // 2^63 is the first double past the range; every double below it converts exactly.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return qint64(d);
    }
    return std::nullopt;
}

}  // namespace dev
