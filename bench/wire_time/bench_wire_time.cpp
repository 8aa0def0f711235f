// Nanoseconds per time text read and written, for the forms the chat service sends
// (microseconds and "Z", an offset, milliseconds) and the feed service's activity times.
// Best of five rounds, so that other load on the machine counts least.

#include "wire_time.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each form yields this many texts, and each round reads them kRepetitions times, so one round
// times 2,000,000 calls.
constexpr int kTexts = 1000;
constexpr int kRepetitions = 2000;
constexpr int kRounds = 5;

// Fills the six fields of `format` from i so that every date is valid in any month: month 1 to 12,
// day 1 to 28, hour, minute, second and a six-digit fraction. For i = 5 the first form gives
// "2024-06-06T05:05:35.004985Z". The longest form is 32 characters, well inside the 64-byte
// buffer.
std::vector<std::string> texts(const char *format) {
    std::vector<std::string> out;
    for (int i = 0; i < kTexts; ++i) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, format, i % 12 + 1, i % 28 + 1, i % 24, i % 60, i * 7 % 60, i * 997 % 1000000);
        out.emplace_back(buffer);
    }
    return out;
}

template <typename Work>
double bestNanosPerItem(Work work) {
    // Starts above any possible time, so the first round always sets the best.
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
        // Divides each round's time by every call it made, 1000 texts × 2000 repetitions, and
        // keeps the lowest round of the five.
        best = std::min(best, spent.count() / (double(kTexts) * kRepetitions));
    }
    return best;
}

}  // namespace

int main() {
    const struct {
        const char *name;
        const char *format;
    } forms[] = {
        {"micros, Z", "2024-%02d-%02dT%02d:%02d:%02d.%06dZ"},
        {"offset", "2024-%02d-%02dT%02d:%02d:%02d.%06d+02:00"},
        {"activity, no zone", "2024-%02d-%02dT%02d:%02d:%02d.%06d"},
    };
    // Every parsed value and formatted length is added in and printed at the end, so each call's
    // result has an observable use.
    long long checksum = 0;
    for (const auto &form : forms) {
        const std::vector<std::string> all = texts(form.format);
        const double read = bestNanosPerItem([&] {
            for (int r = 0; r < kRepetitions; ++r)
                for (const std::string &text : all)
                    checksum += platform::parseEpochMicros(text).value_or(-1);
        });
        std::printf("read  %-18s %6.1f ns\n", form.name, read);
    }
    // Formats 1000 different times per repetition, each 7919 microseconds after the one before, so
    // successive texts differ.
    const double written = bestNanosPerItem([&] {
        for (int r = 0; r < kRepetitions; ++r)
            for (int i = 0; i < kTexts; ++i)
                checksum += static_cast<long long>(platform::formatWireTime(1714557600000000LL + i * 7919LL).size());
    });
    std::printf("write micros, Z          %6.1f ns\n", written);
    std::printf("(checksum %lld)\n", checksum);
    return 0;
}
