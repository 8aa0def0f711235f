#pragma once
// Deployment settings: built-in defaults, overridden by a JSON file given with
// --config FILE or KORVI_CONFIG. Unknown keys and wrong types are errors naming the key.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <nlohmann/json_fwd.hpp>

class AppConfig {
public:
    // Account server base address (scheme and host).
    QString accountServer = QStringLiteral("https://accounts.velmora.example");
    // Stream chat REST base; the WebSocket address is derived from it.
    QString chatUrl = QStringLiteral("https://chat.stream-io-api.com");
    // Stream feed REST base, ending in "/api/".
    QString feedUrl = QStringLiteral("https://api.stream-io-api.com/api/");
    // The default Stream API key (shared by chat and feeds), used when none is stored.
    QString streamApiKey = QStringLiteral("q4v8m2k7x9ra");
    QString sentryDsn;
    double sentrySampleRate = 0.01;
    double sentryTracesSampleRate = 1.0;
    // Updater: its feed address, and on Linux the updater program to start.
    QString updaterFeed = QStringLiteral("https://updates.velmora.example/windows");
    QString updaterProgram;
    QString adConfigUrl = QStringLiteral("https://storage.velmora.example/korvi/ad_config.json");
    QString defaultJoinLink = QStringLiteral("https://velmora.example/join");
    QString helpAssistantId = QStringLiteral("10000747");
    QString helpAssistantName = QStringLiteral("Tarnel小助手");
    QString helpAssistantImage;
    QString toastActivatorGuid = QStringLiteral("{5b1e3c4a-8f7d-4b2e-9a61-3c0d2f8e7b15}");
    // The name under which the sign-in is kept in the system keyring.
    QString keyringService = QStringLiteral("Korvi");
    // Hosts besides *.stream-io-cdn.com whose image URLs accept resize parameters.
    QStringList resizableImageHosts;

    // Reads a settings file over the current values. False with `error` on failure.
    bool load(const QString &path, QString *error);
    // Reads settings text over the current values; `where` names it in errors.
    bool read(const QByteArray &text, const QString &where, QString *error);
    // The file named by --config FILE in `arguments`, else KORVI_CONFIG, else none.
    static QString pathFrom(const QStringList &arguments);

private:
    bool apply(const nlohmann::json &json, const QString &where, QString *error);
};
