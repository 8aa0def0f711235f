/*
 * Reads and writes the advertisement configuration JSON with nlohmann::json. fromJson reports
 * failures through its result rather than an exception: malformed text shows up as a discarded
 * value, and each kind mismatch found by the field readers is thrown as Unreadable and caught
 * there. toJson uses ordered_json, so keys come out in the order they were inserted.
 */
#include "advertisement_config.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A private exception type, so that fromJson catches only this file's read errors and lets other
// exceptions pass.
struct Unreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The value under `key`, or null when missing; a non-object holder is unreadable.
const Json *field(const Json &object, const char *key) {
    const auto it = object.find(key);
    // A JSON null is treated exactly like a missing key, so {"imgUrl": null} leaves imgUrl empty.
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<QString> text(const Json &object, const char *key) {
    const Json *value = field(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw Unreadable(std::string("\"") + key + "\" is not a text");
    return QString::fromStdString(value->get<std::string>());
}

std::optional<qint64> wholeNumber(const Json &object, const char *key) {
    const Json *value = field(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<qint64>();
    // 3e6 is a whole number too, written another way.
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // Accepts integral doubles within qint64 range. For example, 3e6 reads as 3000000, while
        // 2.5 and 1e19 are unreadable.
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e18)
            return qint64(d);
    }
    throw Unreadable(std::string("\"") + key + "\" is not a whole number");
}

std::optional<double> number(const Json &object, const char *key) {
    const Json *value = field(object, key);
    if (!value)
        return std::nullopt;
    // Integers also satisfy is_number, so heights of 90 and 90.5 are both read as doubles.
    if (!value->is_number() || !std::isfinite(value->get<double>()))
        throw Unreadable(std::string("\"") + key + "\" is not a number");
    return value->get<double>();
}

const Json *part(const Json &object, const char *key) {
    const Json *value = field(object, key);
    if (value && !value->is_object())
        throw Unreadable(std::string("\"") + key + "\" is not an object");
    return value;
}

OrderedJson textOrNull(const std::optional<QString> &value) {
    return value ? OrderedJson(value->toStdString()) : OrderedJson(nullptr);
}

}  // namespace

std::optional<AdvertisementConfig> AdvertisementConfig::fromJson(const QByteArray &json, QString *error) {
    // With exceptions turned off, malformed text gives a discarded value instead of throwing.
    const Json root = Json::parse(json.constData(), json.constData() + json.size(), nullptr, false);
    try {
        if (root.is_discarded())
            throw Unreadable("not JSON");
        if (!root.is_object())
            throw Unreadable("not a JSON object");
        AdvertisementConfig config;
        // A missing or null "splash" leaves config.splash empty. An empty object yields a
        // SplashConfig that holds the defaults.
        if (const Json *splash = part(root, "splash")) {
            SplashConfig s;
            s.imgUrl = text(*splash, "imgUrl");
            s.linkUrl = text(*splash, "linkUrl");
            // value_or falls back to the header's defaults, so an absent "interval" reads as
            // kDefaultIntervalUs.
            s.intervalUs = wholeNumber(*splash, "interval").value_or(SplashConfig::kDefaultIntervalUs);
            s.durationUs = wholeNumber(*splash, "duration").value_or(SplashConfig::kDefaultDurationUs);
            config.splash = s;
        }
        if (const Json *banner = part(root, "banner")) {
            BannerConfig b;
            b.imgUrl = text(*banner, "imgUrl");
            b.linkUrl = text(*banner, "linkUrl");
            b.height = number(*banner, "height").value_or(BannerConfig::kDefaultHeight);
            config.banner = b;
        }
        return config;
    } catch (const Unreadable &e) {
        if (error)
            *error = QStringLiteral("unreadable advertisement configuration: %1").arg(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

QByteArray AdvertisementConfig::toJson() const {
    OrderedJson root = OrderedJson::object();
    // Both keys are set to null first, so they appear in this order even when only the banner is
    // present.
    root["splash"] = nullptr;
    root["banner"] = nullptr;
    if (splash) {
        OrderedJson s = OrderedJson::object();
        s["imgUrl"] = textOrNull(splash->imgUrl);
        s["linkUrl"] = textOrNull(splash->linkUrl);
        s["interval"] = splash->intervalUs;
        s["duration"] = splash->durationUs;
        root["splash"] = std::move(s);
    }
    if (banner) {
        OrderedJson b = OrderedJson::object();
        b["imgUrl"] = textOrNull(banner->imgUrl);
        b["linkUrl"] = textOrNull(banner->linkUrl);
        const double h = banner->height;
        // A whole height is written as an integer: 90.0 becomes 90, while 90.5 stays 90.5. The
        // bound keeps the cast exact.
        b["height"] = std::floor(h) == h && std::fabs(h) < 1e15 ? OrderedJson(qint64(h)) : OrderedJson(h);
        root["banner"] = std::move(b);
    }
    return QByteArray::fromStdString(root.dump());
}
