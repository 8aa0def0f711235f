/*
 * Finds where the settings file is and lays its JSON keys over the built-in defaults through
 * ConfigReader. Errors are checked only once, after every key has been read.
 */
#include "app_config.h"

#include "config_reader.h"


QString AppConfig::pathFrom(const QStringList &arguments) {
    // Scanning starts at 1 to skip the program name, and the first --config form found wins. A
    // trailing --config with no value is ignored and the scan goes on.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--config") && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arguments[i].startsWith(QLatin1String("--config=")))
            return arguments[i].mid(9);
    }
    // Gives an empty path when the variable is unset.
    return qEnvironmentVariable("KORVI_CONFIG");
}

bool AppConfig::load(const QString &path, QString *error) {
    const auto json = platform::readJsonFile(path, error);
    // apply runs only when the file was read and parsed.
    return json && apply(*json, path, error);
}

bool AppConfig::read(const QByteArray &text, const QString &where, QString *error) {
    const auto json = platform::parseSettingsText(text, where, error);
    return json && apply(*json, where, error);
}

bool AppConfig::apply(const nlohmann::json &json, const QString &where, QString *error) {
    platform::ConfigReader reader(json, where);
    reader.text("account_server", accountServer);
    reader.text("chat_url", chatUrl);
    reader.text("feed_url", feedUrl);
    reader.text("stream_api_key", streamApiKey);
    reader.text("sentry_dsn", sentryDsn);
    reader.real("sentry_sample_rate", sentrySampleRate);
    reader.real("sentry_traces_sample_rate", sentryTracesSampleRate);
    reader.text("updater_feed", updaterFeed);
    reader.text("updater_program", updaterProgram);
    reader.text("ad_config_url", adConfigUrl);
    reader.text("default_join_link", defaultJoinLink);
    reader.text("help_assistant_id", helpAssistantId);
    reader.text("help_assistant_name", helpAssistantName);
    reader.text("help_assistant_image", helpAssistantImage);
    reader.text("toast_activator_guid", toastActivatorGuid);
    reader.text("keyring_service", keyringService);
    QString hosts;
    reader.text("resizable_image_hosts", hosts);
    // An absent or empty value leaves the current hosts unchanged. "a.com,,b.com" splits into two
    // hosts.
    if (!hosts.isEmpty())
        resizableImageHosts = hosts.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The errors are joined one per line after every key has been tried.
    if (!reader.finish()) {
        *error = reader.errors().join(QLatin1Char('\n'));
        return false;
    }
    return true;
}
