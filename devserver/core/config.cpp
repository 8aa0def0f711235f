#include "config.h"

#include "config_reader.h"


namespace dev {

bool DevConfig::load(const QString &path, QString *error) {
    const auto json = platform::readJsonFile(path, error);
    if (!json)
        return false;
    platform::ConfigReader reader(*json, path);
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
