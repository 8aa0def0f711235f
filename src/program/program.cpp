/*
 * Assembles the running program and owns its parts. The constructor builds them in dependency
 * order: error reporting, then the secure store (waited for), preferences and theme, the chat
 * offline store, the image cache, notifier and tray, and last the shell, which receives pointers
 * to them. start() creates the QML engine, hands it the images, theme, texts and shell, and loads
 * the window. The destructor drops the engine and shell before the rest. runProgram sets the
 * application identity and configuration, builds and starts a Program, and runs the event loop.
 */
#include "program.h"

#include "app_config.h"
#include "error_reporter.h"
#include "fallback_secure_store.h"
#include "freedesktop_notifier.h"
#include "handle_update.h"
#include "image_provider.h"
#include "keychain_secure_store.h"
#include "korvi_application.h"
#include "l10n/app_localizations.h"
#include "my_app_state.h"
#include "preferences.h"
#include "startup_report.h"
#include "system_color_scheme.h"
#include "theme/app_theme.h"
#include "tray_icon.h"
#include "window_raise.h"

#include "chat/korvi_chat_client.h"
#include "chatkit/client/image_url.h"
#include "chatkit/offline/sqlite_persistence_client.h"
#include "chatkit/qml/qml_types.h"
#include "feed/korvi_feed_client.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimeZone>

#include <cstdio>

// Statically linked QML modules must be imported here so the engine can resolve them when it loads
// the window.
Q_IMPORT_QML_PLUGIN(Korvi_AppPlugin)
Q_IMPORT_QML_PLUGIN(Korvi_UiPlugin)
Q_IMPORT_QML_PLUGIN(Korvi_ScreensPlugin)

namespace {

// The secure-store keys that hold the sign-in; clearing the store deletes all of them.
const QStringList kSecureKeys = {
    QStringLiteral("STREAM_API_KEY"), QStringLiteral("STREAM_USER_ID"), QStringLiteral("STREAM_TOKEN"),
    QStringLiteral("user"), QStringLiteral("ALLOW_NOTIFICATION"), QStringLiteral("PUSH_TOKEN"),
    QStringLiteral("PUSH_TOKEN_VER")};

// Shown by the shell when sign-in data lives only in memory, both at start and when the keyring
// fails later.
const QString kStoreNotice =
    QStringLiteral("The keyring is not available: your sign-in is kept only until Korvi closes.");

// A missing zone only warns, and start-up continues.
void loadTimeZones() {
    // The US Eastern conversion needs the IANA database; Qt reads it from the system.
    if (!QTimeZone::isTimeZoneIdAvailable("America/New_York"))
        qWarning("the time-zone database lacks America/New_York; US Eastern times are unavailable");
}

// The pictures of every view, through the CDN's resizing where the host offers it.
std::unique_ptr<platform::ImageCache> makeImageCache(const AppConfig &config, const QString &directory) {
    // The 48 << 20 below is 48 MiB (50,331,648 bytes) of decoded pictures.
    platform::ImageCache::Options options;
    options.diskDirectory = directory;
    // Decoded pictures kept beyond what is on screen (the views hold those): enough for
    // a scroll back over the last screens; older ones are decoded again from disk.
    options.memoryBytes = qint64(48) << 20;
    options.sizedUrl = [hosts = config.resizableImageHosts](const QUrl &url, QSize size, platform::ImageFit fit) {
        // Indexed by int(fit), so this order must follow the order of platform::ImageFit's values.
        static constexpr chatkit::ImageResize kResize[] = {chatkit::ImageResize::Clip, chatkit::ImageResize::Crop,
                                                           chatkit::ImageResize::Scale, chatkit::ImageResize::Fill};
        // The crop is always centered, and the address goes in fully encoded so that escaped
        // characters survive the rewrite.
        return QUrl(chatkit::resizedImageUrl(url.toString(QUrl::FullyEncoded), size.width(), size.height(),
                                             kResize[int(fit)], chatkit::ImageCrop::Center, hosts));
    };
    return std::make_unique<platform::ImageCache>(std::move(options));
}

// The desktop's notification service shows the program's logo from a file of its own.
std::unique_ptr<platform::DesktopNotifier> makeNotifier(const QDir &dataDir) {
#ifdef Q_OS_WIN
    Q_UNUSED(dataDir);
    return nullptr;  // the Windows toast service is not spoken yet
#else
    QString logo;
    const QString source = QStringLiteral(":/qt/qml/Korvi/Ui/assets/logo.svg");
    // The logo is copied fresh on each start, and the old file is removed first because
    // QFile::copy does not overwrite. If the folder or the copy fails, the notifier gets an empty
    // logo path.
    if (dataDir.mkpath(QStringLiteral("."))) {
        logo = dataDir.filePath(QStringLiteral("logo.svg"));
        QFile::remove(logo);
        if (!QFile::copy(source, logo))
            logo.clear();
    }
    return std::make_unique<platform::FreedesktopNotifier>(QGuiApplication::applicationDisplayName(), logo,
                                                           QStringLiteral("korvi"));
#endif
}

}  // namespace

// Members are destroyed in reverse order of declaration, so a part may point at parts declared
// before it. The destructor resets the engine and shell explicitly before that.
struct Program::Parts {
    ProgramOptions options;
    QDir dataDir;
    // Built from the system locale as soon as Parts is created.
    std::unique_ptr<AppLocalizations> texts = AppLocalizations::forSystem();
    std::unique_ptr<platform::ErrorReporter> reporter;
    std::unique_ptr<platform::UnhandledFailureRoute> unhandledFailures;
    // This is either the store passed in the options or the one opened here with storeOwner as its
    // owner.
    platform::SecureStore *store = nullptr;
    std::unique_ptr<QObject> storeOwner = std::make_unique<QObject>();
    std::unique_ptr<platform::Preferences> preferences;
    std::unique_ptr<platform::SystemColorScheme> systemScheme;
    std::unique_ptr<AppTheme> theme;
    std::unique_ptr<chatkit::SqlitePersistenceClient> chatPersistence;
    std::unique_ptr<MyAppState> shell;
    std::unique_ptr<platform::ImageCache> images;
    std::unique_ptr<platform::DesktopNotifier> notifier;
    std::unique_ptr<platform::TrayIcon> tray;
    std::unique_ptr<QQmlApplicationEngine> engine;
};

// An empty data directory falls back to the platform's writable application-data location.
Program::Program(ProgramOptions options) : m_parts(std::make_unique<Parts>()) {
    Parts &p = *m_parts;
    p.options = std::move(options);
    const AppConfig &config = p.options.config;
    p.dataDir = QDir(p.options.dataDirectory.isEmpty()
                         ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                         : p.options.dataDirectory);

    platform::ReporterOptions reporting;
    reporting.dsn = config.sentryDsn;
    reporting.sampleRate = config.sentrySampleRate;
    reporting.tracesSampleRate = config.sentryTracesSampleRate;
    // The version macro is joined to the prefix at compile time.
    reporting.release = QStringLiteral("korvi@" KORVI_VERSION);
    reporting.spoolDir = QDir(p.dataDir.filePath(QStringLiteral("reports")));
    p.reporter = std::make_unique<platform::ErrorReporter>(reporting);
    p.unhandledFailures = std::make_unique<platform::UnhandledFailureRoute>(p.reporter.get());
    // Started without waiting, so construction goes on while it runs.
    platform::runDetached(p.reporter->flush());

    p.store = p.options.secureStore;
    if (!p.store)
        p.store = QCoro::waitFor(platform::openSecureStore(config.keyringService, kSecureKeys, p.storeOwner.get()));
    // Null when the store is no FallbackSecureStore, as may be the case for one passed in the
    // options. Then no store notice is ever set.
    auto *fallback = qobject_cast<platform::FallbackSecureStore *>(p.store);

    // With no settings path, Preferences is handed null instead of an INI file.
    p.preferences = std::make_unique<platform::Preferences>(
        p.options.settingsFile.isEmpty()
            ? nullptr
            : std::make_unique<QSettings>(p.options.settingsFile, QSettings::IniFormat));
    p.systemScheme = std::make_unique<platform::SystemColorScheme>();
    p.theme = std::make_unique<AppTheme>(p.preferences.get(), p.systemScheme.get());

    // The program-wide offline store of the chat kit; the login attaches it to its client.
    p.chatPersistence = std::make_unique<chatkit::SqlitePersistenceClient>(p.dataDir.filePath(QStringLiteral("chat-cache")));
    // With a data directory given, images are cached inside it. Otherwise they go under /images in
    // the platform cache location, apart from application data.
    p.images = makeImageCache(config, p.options.dataDirectory.isEmpty()
                                          ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                                QStringLiteral("/images")
                                          : p.dataDir.filePath(QStringLiteral("image-cache")));

    p.notifier = makeNotifier(p.dataDir);
    // On Windows this sets a null notifier.
    platform::DesktopNotifier::setCurrent(p.notifier.get());
    p.tray = std::make_unique<platform::TrayIcon>(QIcon(QStringLiteral(":/qt/qml/Korvi/Ui/assets/logo.svg")),
                                                  QGuiApplication::applicationDisplayName(), QStringLiteral("korvi"));
    platform::TrayIcon::setCurrent(p.tray.get());
    QObject::connect(p.tray.get(), &platform::TrayIcon::activated, [] { platform::raiseProgramWindow(); });

    MyAppState::Services services;
    services.config = &config;
    services.texts = p.texts.get();
    services.reporter = p.reporter.get();
    services.secureStore = p.store;
    services.chatPersistence = p.chatPersistence.get();
    // config refers to the copy inside Parts, so clients made this way may use it only while
    // Program lives. They log at Severe and take two 15-second durations.
    services.makeChatClient = [&config, store = p.store](QString apiKey) {
        return new KorviChatClient(apiKey, config, store, chatkit::LogLevel::Severe, std::chrono::seconds(15),
                                   std::chrono::seconds(15));
    };
    services.makeFeedClient = [&config](QString apiKey) { return new KorviFeedClient(apiKey, config); };
    platform::Preferences *preferences = p.preferences.get();
    // Completes at once with the preferences already built.
    services.loadPreferences = [preferences]() -> QCoro::Task<platform::Preferences *> { co_return preferences; };
    // The notice is preset only when the store is already memory-only as the shell is built.
    if (fallback && fallback->isEphemeral())
        services.storeNotice = kStoreNotice;
    p.shell = std::make_unique<MyAppState>(services);
    // The keyring may fail later (an unlock refused at login, a refused write): the same
    // notice then, and the sign-in goes on in memory.
    if (fallback)
        QObject::connect(fallback, &platform::FallbackSecureStore::ephemeralChanged, p.shell.get(),
                         [shell = p.shell.get()] { shell->setStoreNotice(kStoreNotice); });
}

Program::~Program() {
    // The window goes first: its views hold on to the shell and the stores.
    m_parts->engine.reset();
    // Then the shell goes, which would otherwise outlive the tray, notifier and image cache
    // declared after it.
    m_parts->shell.reset();
}

bool Program::start(QString *error) {
    Parts &p = *m_parts;
    // Each call makes a new engine, replacing any earlier one.
    p.engine = std::make_unique<QQmlApplicationEngine>();
    prepareQmlEngine(*p.engine);
    // The engine takes ownership of the provider, while the cache stays in Parts.
    p.engine->addImageProvider(platform::ImageProvider::kName, new platform::ImageProvider(p.images.get()));
    AppTheme::provide(*p.engine, p.theme.get());
    AppLocalizations::provide(*p.engine, p.texts.get());
    // Set before load so the root object has shell as it is created.
    p.engine->setInitialProperties({{QStringLiteral("shell"), QVariant::fromValue(p.shell.get())}});
    p.engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Korvi/App/shell/Shell.qml")));
    if (!window()) {
        if (error)
            *error = QStringLiteral("the window could not be loaded");
        return false;
    }
    // The shell starts only once a window exists to show it.
    p.shell->start();
    return true;
}

MyAppState *Program::shell() const {
    return m_parts->shell.get();
}

// Null before start, when loading failed, or when the first root object is not a QQuickWindow.
QQuickWindow *Program::window() const {
    if (!m_parts->engine || m_parts->engine->rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow *>(m_parts->engine->rootObjects().first());
}

platform::Preferences *Program::preferences() const {
    return m_parts->preferences.get();
}

void prepareQmlEngine(QQmlApplicationEngine &engine) {
    chatkit::registerQmlTypes();
    // Once per process: a second program start (benchmarks) finds it set.
    if (QQuickStyle::name() != QLatin1String("Material"))
        QQuickStyle::setStyle(QStringLiteral("Material"));
    // Lets the engine find the modules compiled into resources under qrc:/qt/qml.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

int runProgram(int argc, char **argv) {
    // The application object is made before Program, as Program requires.
    KorviApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvi"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVI_VERSION));
    // Set before Program passes the display name to the notifier and tray.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velmora"));

    AppConfig config;
    // With no config path in the arguments, AppConfig's defaults are used.
    if (const QString path = AppConfig::pathFrom(app.arguments()); !path.isEmpty()) {
        QString error;
        if (!config.load(path, &error)) {
            std::fprintf(stderr, "korvi: %s\n", qPrintable(error));
            // Exit code 2 means the configuration failed and 1 means the window failed; otherwise
            // the event loop's result is returned.
            return 2;
        }
    }
    loadTimeZones();
    handleUpdate(config);
    platform::installTerminateHandler();

    ProgramOptions options;
    options.config = config;
    // Program lives until the event loop returns, so its reporter covers the whole run.
    Program program(std::move(options));
    QString error;
    if (!program.start(&error)) {
        std::fprintf(stderr, "korvi: %s\n", qPrintable(error));
        return 1;
    }
    // For the start-up benchmark: report when the main page is first drawn, then quit.
    if (app.arguments().contains(QStringLiteral("--report-startup")))
        reportStartupAndQuit(program.shell(), program.window());
    return app.exec();
}
