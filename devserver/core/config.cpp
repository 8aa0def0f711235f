/*
 * Reads a JSON settings file over the defaults already held in DevConfig. Top-level keys go
 * through one ConfigReader and the "http" limits through a second reader bound to that section.
 * The module sections are kept as raw JSON for each module to read later. Both readers' complaints
 * are gathered into one message.
 */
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
    // A missing or non-object "http" section becomes an empty object, so the second reader still
    // runs and every HTTP limit keeps its default.
    nlohmann::json httpSection = reader.object("http");
    if (!httpSection.is_object())
        httpSection = nlohmann::json::object();
    platform::ConfigReader httpReader(httpSection, path + QStringLiteral(": http"));
    httpReader.integer("max_request_line_bytes", http.maxRequestLineBytes);
    httpReader.integer("max_header_bytes", http.maxHeaderBytes);
    httpReader.integer("max_header_count", http.maxHeaderCount);
    httpReader.integer("request_timeout_ms", http.requestTimeoutMs);
    httpReader.integer("min_body_bytes_per_second", http.minBodyBytesPerSecond);
    httpReader.integer("idle_timeout_ms", http.idleTimeoutMs);
    httpReader.integer("max_connections", http.maxConnections);
    httpReader.integer("max_websocket_message_bytes", http.maxWebSocketMessageBytes);
    accounts = reader.object("accounts");
    chat = reader.object("chat");
    feeds = reader.object("feeds");
    // httpReader.finish() runs on its own line so it is always called; in the condition below, a
    // failing reader.finish() would otherwise short-circuit it and lose its errors.
    const bool httpRead = httpReader.finish();
    if (!reader.finish() || !httpRead) {
        *error = (reader.errors() + httpReader.errors()).join(QLatin1Char('\n'));
        return false;
    }
    return true;
}

}  // namespace dev
