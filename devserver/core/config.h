#pragma once
// The devserver's own settings, from built-in defaults and an optional JSON file.
// Each module reads its own section ("accounts", "chat", "feeds") with a ConfigReader.

#include "http_limits.h"

#include <QString>
#include <nlohmann/json.hpp>

namespace dev {

struct DevConfig {
    // The Stream API key that the chat and feed services accept.
    QString apiKey = QStringLiteral("korvidevkey1");
    // Secret that signs chat and feed tokens. When empty, a random one is made on first
    // start and kept in the data store, so tokens stay valid across restarts.
    QString apiSecret;
    // The largest uploaded file, as large as the client lets a member pick (100 MiB).
    qint64 maxUploadBytes = 100LL * 1024 * 1024;
    // The largest request body: a file at the upload limit plus its multipart framing.
    qint64 maxBodyBytes = maxUploadBytes + 4LL * 1024 * 1024;
    // What one client may send (the body limit is maxBodyBytes): the "http" section.
    HttpLimits http;
    QString helpAssistantId = QStringLiteral("10000747");
    QString helpAssistantName = QStringLiteral("Tarnel小助手");

    nlohmann::json accounts;  // module sections, null when absent
    nlohmann::json chat;
    nlohmann::json feeds;

    // Reads a config file over the defaults; on failure `error` names the key at fault.
    bool load(const QString &path, QString *error);
};

}  // namespace dev
