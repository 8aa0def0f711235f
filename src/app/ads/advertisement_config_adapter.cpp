/*
 * Stores the advertisement configuration as text under its preference key and decodes it again on
 * read. Without a preferences store, reads give none and writes do nothing.
 */
#include "advertisement_config_adapter.h"

#include "preferences.h"

#include <stdexcept>

std::optional<AdvertisementConfig> AdvertisementConfigAdapter::read() const {
    const std::optional<QString> stored = m_preferences ? m_preferences->text(kKey) : std::nullopt;
    if (!stored)
        return std::nullopt;
    QString error;
    std::optional<AdvertisementConfig> config = AdvertisementConfig::fromJson(stored->toUtf8(), &error);
    if (!config)
        throw std::runtime_error(("stored " + error).toStdString());
    return config;
}

void AdvertisementConfigAdapter::write(const AdvertisementConfig &config) const {
    if (m_preferences)
        m_preferences->setText(kKey, QString::fromUtf8(config.toJson()));
}
