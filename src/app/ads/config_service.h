#pragma once
// Downloads the advertisement configuration: a plain GET of its public address, no
// headers. Anything short of a readable JSON object in a 2xx answer gives none.

#include "advertisement_config.h"

#include <QCoroTask>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;

class ConfigService {
public:
    explicit ConfigService(QUrl address);
    ~ConfigService();

    // `error`, when given, says why there is none.
    QCoro::Task<std::optional<AdvertisementConfig>> loadAdvertisementConfig(QString *error = nullptr);

private:
    QUrl m_address;
    std::shared_ptr<QNetworkAccessManager> m_network;
};
