#pragma once
// Keeps the last downloaded advertisement configuration in the preferences store under
// "ad_config", as the JSON text of its written form.

#include "advertisement_config.h"

#include <optional>

namespace platform {
class Preferences;
}

class AdvertisementConfigAdapter {
public:
    static inline const QString kKey = QStringLiteral("ad_config");

    explicit AdvertisementConfigAdapter(platform::Preferences *preferences) : m_preferences(preferences) {}

    // The stored configuration; none when nothing is stored. A stored text that no longer
    // decodes throws std::runtime_error.
    std::optional<AdvertisementConfig> read() const;
    void write(const AdvertisementConfig &config) const;

private:
    platform::Preferences *m_preferences;
};
