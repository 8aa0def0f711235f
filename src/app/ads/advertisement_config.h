#pragma once
// The advertisement configuration: a small JSON file the organisation publishes. Its
// splash part is shown at the next start, its banner part on the main page. Every key is
// optional; a key present with a value of the wrong kind makes the whole file unreadable,
// a null value counts as absent. Times are whole microseconds.

#include <QByteArray>
#include <QString>

#include <optional>

struct SplashConfig {
    static constexpr qint64 kDefaultIntervalUs = 86'400'000'000;
    static constexpr qint64 kDefaultDurationUs = 3'000'000;

    std::optional<QString> imgUrl;
    std::optional<QString> linkUrl;
    // Carried and written back; nothing decides on it.
    qint64 intervalUs = kDefaultIntervalUs;
    // The splash exit's length, and the least time between two showings.
    qint64 durationUs = kDefaultDurationUs;

    bool operator==(const SplashConfig &) const = default;
};

struct BannerConfig {
    static constexpr double kDefaultHeight = 90;

    std::optional<QString> imgUrl;
    std::optional<QString> linkUrl;
    double height = kDefaultHeight;  // the largest banner height, in points

    bool operator==(const BannerConfig &) const = default;
};

struct AdvertisementConfig {
    std::optional<SplashConfig> splash;
    std::optional<BannerConfig> banner;

    // The configuration in `json`, or none with `error` set when it is not a readable one.
    static std::optional<AdvertisementConfig> fromJson(const QByteArray &json, QString *error = nullptr);
    // {"splash": …, "banner": …}, both keys always written (null when absent), fields in
    // their fixed order.
    QByteArray toJson() const;

    bool operator==(const AdvertisementConfig &) const = default;
};
