/*
 * Tests small pieces of the application shell: the TaskTracker status lines, loading AppConfig and
 * finding its file, handleUpdate starting an updater program, AppTheme following the saved
 * preference and the system scheme, and a QML engine seeing the theme it was given. The tests
 * share one temporary directory, m_dir, and the write helper puts test files into it.
 */
#include "app_config.h"
#include "handle_update.h"
#include "preferences.h"
#include "system_color_scheme.h"
#include "task_tracker.h"
#include "theme/app_theme.h"

#include <QCoroTimer>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

// Imports the statically built Korvi.App QML module, which engineSeesTheThemeItWasGiven needs for
// "import Korvi.App".
Q_IMPORT_QML_PLUGIN(Korvi_AppPlugin)

class ShellPiecesTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Writes the content to a file in the temporary directory and returns the file's full path.
    // Errors from open or write are not checked.
    QString write(const QString &name, const QByteArray &content) {
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return file.fileName();
    }

private slots:
    // Lines appear in the order the tasks start. A line shows "..." while its task runs and "OK"
    // once it finishes. A task that throws keeps "...", and its exception still reaches the
    // caller.
    void trackerShowsStatusLinesInStartOrder() {
        TaskTracker tracker;
        auto slow = []() -> QCoro::Task<int> {
            QTimer timer;
            timer.start(50);
            co_await timer;
            co_return 7;
        };
        auto failing = []() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            throw std::runtime_error("no");
        };
        int result = 0;
        bool failed = false;
        // The lambdas must outlive their suspended coroutines.
        auto runA = [&]() -> QCoro::Task<> { result = co_await tracker.track(QStringLiteral("Initialize connection"), slow); };
        auto runB = [&]() -> QCoro::Task<> {
            try {
                co_await tracker.track(QStringLiteral("Initialize feed"), failing);
            } catch (const std::runtime_error &) {
                failed = true;
            }
        };
        // Both coroutines start and suspend at once, so both status lines already exist before any
        // timer fires.
        auto a = runA();
        auto b = runB();
        QCOMPARE(tracker.lines(), QStringList({"Initialize connection ...", "Initialize feed ..."}));
        // QTRY_VERIFY runs the event loop until the 50 ms timer and the 10 ms sleep have both
        // finished.
        QTRY_VERIFY(result == 7 && failed);
        QCOMPARE(tracker.lines(), QStringList({"Initialize connection OK", "Initialize feed ..."}));
        // A name that was never tracked gives an empty status.
        QCOMPARE(tracker.status(QStringLiteral("never")), QString());
    }

    void configFileOverridesDefaultsAndNamesBadKeys() {
        AppConfig config;
        QString error;
        // Only the keys in the file replace the defaults, so helpAssistantId keeps its default
        // value. The integer 1 is read as the double 1.0.
        const QString ok = write(QStringLiteral("ok.json"), "{\"account_server\":\"http://127.0.0.1:1\",\"sentry_sample_rate\":1}");
        QVERIFY(config.load(ok, &error));
        QCOMPARE(config.accountServer, QStringLiteral("http://127.0.0.1:1"));
        QCOMPARE(config.sentrySampleRate, 1.0);
        QCOMPARE(config.helpAssistantId, QStringLiteral("10000747"));

        // One load reports every problem in a single error text: here, both an unknown key and a
        // value of the wrong type.
        const QString bad = write(QStringLiteral("bad.json"), "{\"chat_ur\":\"x\",\"stream_api_key\":12}");
        QVERIFY(!config.load(bad, &error));
        QVERIFY2(error.contains(QStringLiteral("unknown key \"chat_ur\"")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("\"stream_api_key\" must be a text")), qPrintable(error));
        QVERIFY(!config.load(write(QStringLiteral("broken.json"), "{"), &error));
        QVERIFY(error.contains(QStringLiteral("not valid JSON")));
        // A file that does not exist also makes load return false.
        QVERIFY(!config.load(m_dir.filePath(QStringLiteral("missing.json")), &error));
    }

    void configPathFromArgumentsThenEnvironment() {
        qputenv("KORVI_CONFIG", "/from/env.json");
        // A --config argument wins over KORVI_CONFIG, in both the two-word form and the "=" form.
        QCOMPARE(AppConfig::pathFrom({"korvi", "--config", "/a.json"}), QStringLiteral("/a.json"));
        QCOMPARE(AppConfig::pathFrom({"korvi", "--config=/b.json"}), QStringLiteral("/b.json"));
        QCOMPARE(AppConfig::pathFrom({"korvi"}), QStringLiteral("/from/env.json"));
        qunsetenv("KORVI_CONFIG");
        // With no argument and no environment variable, the path is empty.
        QCOMPARE(AppConfig::pathFrom({"korvi"}), QString());
    }

    void updaterStartsDetachedWithFeedAddress() {
        const QString out = m_dir.filePath(QStringLiteral("updater-args.txt"));
        // The script writes each argument it receives on its own line into out, so the test can
        // see how the updater was started.
        const QString script = write(QStringLiteral("updater.sh"),
                                     "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + out.toUtf8() + "\n");
        // Without the owner execute permission, the script could not be started.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        AppConfig config;
        config.updaterFeed = QStringLiteral("https://updates.example/windows");
        // With no updater program set, handleUpdate returns false.
        QVERIFY(!handleUpdate(config, QDir(m_dir.path())));  // none configured
        config.updaterProgram = QStringLiteral("missing.sh");
        // The program name is looked up in the given directory. A name that is not there gives
        // false.
        QVERIFY(!handleUpdate(config, QDir(m_dir.path())));  // not there
        config.updaterProgram = QStringLiteral("updater.sh");
        QVERIFY(handleUpdate(config, QDir(m_dir.path())));
        auto written = [&out] {
            QFile file(out);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // The program is started detached, so its output appears later. QTRY_COMPARE keeps reading
        // the file until the expected arguments appear.
        QTRY_COMPARE(written(), QByteArray("--update\nhttps://updates.example/windows\n"));
    }

    // A mode of -1 forces dark and 1 forces light. A mode of 0, or any other number such as 5,
    // follows the system scheme.
    void themeFollowsPreferenceAndSystem_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark forced") << -1 << false << true;
        QTest::newRow("light forced") << 1 << true << false;
        QTest::newRow("system dark") << 0 << true << true;
        QTest::newRow("system light") << 0 << false << false;
        QTest::newRow("other number is system") << 5 << true << true;
    }
    void themeFollowsPreferenceAndSystem() {
        QFETCH(int, mode);
        QFETCH(bool, systemDark);
        QFETCH(bool, dark);
        // Each row gets its own ini file, named after the row's data tag, so no row reads a theme
        // that another row saved.
        platform::Preferences prefs(std::make_unique<QSettings>(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".ini")), QSettings::IniFormat));
        platform::SystemColorScheme system;
        // In these rows, a portal value of 1 stands for a dark system and 2 for a light one.
        system.applyPortalValue(systemDark ? 1 : 2);
        AppTheme theme(&prefs, &system);
        QSignalSpy changed(&theme, &AppTheme::changed);
        prefs.setTheme(mode);
        QCOMPARE(theme.dark(), dark);
        // The watermark and message background colours switch together with dark().
        QCOMPARE(theme.watermarkColor(), dark ? QColor::fromRgba(0x080000FF) : QColor::fromRgba(0x08FFFF00));
        QCOMPARE(theme.othersMessageBackground(), dark ? QColor::fromRgba(0xFF1C1E22) : QColor::fromRgba(0xFFECEBEB));
        prefs.setFontSize(18.5);
        QCOMPARE(theme.fontSize(), 18.5);
        QVERIFY(changed.count() >= 1);
    }

    // The views of an engine follow the theme the program gave that engine; an engine
    // given none shows the default look rather than failing on a missing theme.
    void engineSeesTheThemeItWasGiven() {
        // -1 forces dark. The theme is built with no system scheme, so it depends on the
        // preference alone.
        platform::Preferences prefs(std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("given.ini")), QSettings::IniFormat));
        prefs.setTheme(-1);
        AppTheme theme(&prefs, nullptr);
        QQmlEngine given;
        given.addImportPath(QStringLiteral("qrc:/qt/qml"));
        AppTheme::provide(given, &theme);
        QQmlEngine own;
        own.addImportPath(QStringLiteral("qrc:/qt/qml"));
        const QByteArray qml = "import QtQml\nimport Korvi.App\nQtObject { property bool dark: AppTheme.dark }\n";
        // Builds the QML object in the given engine. On failure it logs the errors and returns
        // null, which makes the QVERIFY below fail.
        auto make = [&](QQmlEngine &engine) {
            QQmlComponent component(&engine);
            component.setData(qml, QUrl(QStringLiteral("qrc:/theme.qml")));
            std::unique_ptr<QObject> object(component.create());
            if (!object)
                qWarning().noquote() << component.errorString();
            return object;
        };
        const auto followsGiven = make(given);
        const auto followsOwn = make(own);
        QVERIFY(followsGiven && followsOwn);
        QCOMPARE(followsGiven->property("dark").toBool(), true);
        // The engine given no theme falls back to a light default instead of failing.
        QCOMPARE(followsOwn->property("dark").toBool(), false);
        prefs.setTheme(1);
        // Changing the preference re-evaluates the binding in the live object.
        QCOMPARE(followsGiven->property("dark").toBool(), false);
    }
};

QTEST_GUILESS_MAIN(ShellPiecesTest)
#include "tst_shell_pieces.moc"
