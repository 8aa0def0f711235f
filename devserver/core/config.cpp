#include "config.h"

#include "config_reader.h"

#include <QFile>

namespace dev {

bool DevConfig::load(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    const auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (json.is_discarded()) {
        *error = QStringLiteral("%1: not valid JSON").arg(path);
        return false;
    }
    platform::ConfigReader reader(json, path);
    reader.text("api_key", apiKey);
    reader.text("api_secret", apiSecret);
    reader.integer("max_body_bytes", maxBodyBytes);
    reader.integer("max_upload_bytes", maxUploadBytes);
    reader.text("help_assistant_id", helpAssistantId);
    reader.text("help_assistant_name", helpAssistantName);
    accounts = reader.object("accounts");
    chat = reader.object("chat");
    feeds = reader.object("feeds");
    if (!reader.finish()) {
        *error = reader.errors().join(QLatin1Char('\n'));
        return false;
    }
    return true;
}

}  // namespace dev
