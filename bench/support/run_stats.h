#pragma once
// The spread of repeated runs: min, median and max, so that a figure from a noisy machine
// shows how far it can be trusted. Header-only: the kit benchmarks link no window code.

#include <QList>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench {

struct RunStats {
    double min = 0;
    double median = 0;
    double max = 0;

    static RunStats of(QList<double> values) {
        if (values.isEmpty())
            return {};
        std::sort(values.begin(), values.end());
        return {values.first(), values.at(values.size() / 2), values.last()};
    }
    // "min / median / max" with the unit.
    QString text(const char *unit, int decimals = 2) const {
        return QStringLiteral("%1 / %2 / %3 %4")
            .arg(min, 0, 'f', decimals)
            .arg(median, 0, 'f', decimals)
            .arg(max, 0, 'f', decimals)
            .arg(QLatin1String(unit));
    }
};

// Stops the benchmark with a message: a comparison that lost its peer must not print
// only our half.
[[noreturn]] inline void failPeer(const QString &why) {
    std::fprintf(stderr, "benchmark peer missing: %s\n", qPrintable(why));
    std::exit(1);
}

}  // namespace bench
