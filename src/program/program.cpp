#include "program.h"

#include "app_config.h"
#include "error_reporter.h"
#include "handle_update.h"
#include "keychain_secure_store.h"
#include "korvi_application.h"
#include "my_app_state.h"
#include "preferences.h"
#include "system_color_scheme.h"
#include "theme/app_theme.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QStandardPaths>
#include <QTimeZone>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Korvi_AppPlugin)
Q_IMPORT_QML_PLUGIN(Korvi_UiPlugin)
#ifdef KORVI_HAS_SCREENS
Q_IMPORT_QML_PLUGIN(Korvi_ScreensPlugin)
#endif

namespace {

// The secure-store keys that hold the sign-in; clearing the store deletes all of them.
const QStringList kSecureKeys = {
    QStringLiteral("STREAM_API_KEY"), QStringLiteral("STREAM_USER_ID"), QStringLiteral("STREAM_TOKEN"),
    QStringLiteral("user"), QStringLiteral("ALLOW_NOTIFICATION"), QStringLiteral("PUSH_TOKEN"),
    QStringLiteral("PUSH_TOKEN_VER")};

void loadTimeZones() {
    // The US Eastern conversion needs the IANA database; Qt reads it from the system.
    if (!QTimeZone::isTimeZoneIdAvailable("America/New_York"))
        qWarning("the time-zone database lacks America/New_York; US Eastern times are unavailable");
}

}  // namespace

void prepareQmlEngine(QQmlApplicationEngine &engine) {
    QQuickStyle::setStyle(QStringLiteral("Material"));
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

int runProgram(int argc, char **argv) {
    KorviApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvi"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVI_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velmora"));

    AppConfig config;
    if (const QString path = AppConfig::pathFrom(app.arguments()); !path.isEmpty()) {
        QString error;
        if (!config.load(path, &error)) {
            std::fprintf(stderr, "korvi: %s\n", qPrintable(error));
            return 2;
        }
    }
    AppConfig::setCurrent(config);

    loadTimeZones();
    handleUpdate(config);

    const QDir dataDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    platform::ReporterOptions reporting;
    reporting.dsn = config.sentryDsn;
    reporting.sampleRate = config.sentrySampleRate;
    reporting.tracesSampleRate = config.sentryTracesSampleRate;
    reporting.release = QStringLiteral("korvi@" KORVI_VERSION);
    reporting.spoolDir = QDir(dataDir.filePath(QStringLiteral("reports")));
    platform::ErrorReporter reporter(reporting);
    platform::ErrorReporter::setInstance(&reporter);
    platform::installTerminateHandler();
    platform::runDetached(reporter.flush());

    bool ephemeral = false;
    platform::SecureStore *store = QCoro::waitFor(
        platform::openSecureStore(config.keyringService, kSecureKeys, &app, &ephemeral));
    platform::SecureStore::setInstance(store);

    platform::Preferences preferences;
    platform::SystemColorScheme systemScheme;
    AppTheme theme(&preferences, &systemScheme);
    AppTheme::setInstance(&theme);

    MyAppState::Services services;
    services.secureStore = store;
    services.loadPreferences = [&preferences]() -> QCoro::Task<platform::Preferences *> {
        co_return &preferences;
    };
    if (ephemeral)
        services.storeNotice = QStringLiteral(
            "No keyring is available on this computer: your sign-in is kept only until Korvi closes.");
    MyAppState shell(services);

    QQmlApplicationEngine engine;
    prepareQmlEngine(engine);
    engine.setInitialProperties({{QStringLiteral("shell"), QVariant::fromValue(&shell)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Korvi/App/shell/Shell.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    shell.start();
    return app.exec();
}
