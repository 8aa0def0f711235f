/*
 * Preferences is checked over an INI file: defaults when keys are absent, change signals only for
 * real changes, values surviving a reopen, and unreadable numbers read as absent. Each Preferences
 * opens prefs.ini in m_dir, which lives for the whole run, so all slots share one file and
 * defaultsBeforeAnyWrite must run before the slots that write.
 */
#include "preferences.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using platform::Preferences;

class PreferencesTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    std::unique_ptr<QSettings> settingsFile() {
        return std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    }

private slots:
    void defaultsBeforeAnyWrite() {
        Preferences prefs(settingsFile());
        QCOMPARE(prefs.theme(), 0);
        QCOMPARE(prefs.fontSize(), 14.0);
        QVERIFY(!prefs.text(QStringLiteral("ad_config")));
    }

    void writesAreAnnouncedAndKept() {
        {
            Preferences prefs(settingsFile());
            QSignalSpy changed(&prefs, &Preferences::changed);
            QSignalSpy theme(&prefs, &Preferences::themeChanged);
            QSignalSpy font(&prefs, &Preferences::fontSizeChanged);
            prefs.setTheme(-1);
            prefs.setFontSize(17.5);
            prefs.setText(QStringLiteral("ad_config"), QStringLiteral("{}"));
            prefs.setInteger(QStringLiteral("ad_last_show"), 1700000000000LL);
            prefs.setTheme(-1);  // same value: no announcement
            // Four distinct writes announce four changes; repeating -1 adds none.
            QCOMPARE(changed.count(), 4);
            QCOMPARE(theme.count(), 1);
            QCOMPARE(font.count(), 1);
        }
        Preferences reopened(settingsFile());
        QCOMPARE(reopened.theme(), -1);
        QCOMPARE(reopened.fontSize(), 17.5);
        QCOMPARE(reopened.text(QStringLiteral("ad_config")), QStringLiteral("{}"));
        QCOMPARE(reopened.integer(QStringLiteral("ad_last_show")), 1700000000000LL);

        QSignalSpy theme(&reopened, &Preferences::themeChanged);
        reopened.remove(QStringLiteral("theme"));
        QCOMPARE(theme.count(), 1);
        // Removing the key announces the change and falls back to the default 0.
        QCOMPARE(reopened.theme(), 0);
    }

    void numbersThatAreNotNumbersReadAsAbsent() {
        Preferences prefs(settingsFile());
        // Text replaces the number stored under the key fontSize reads; unreadable as a number, it
        // reads as absent and fontSize falls back to 14.
        prefs.setText(QStringLiteral("font_size"), QStringLiteral("large"));
        QVERIFY(!prefs.real(QStringLiteral("font_size")));
        QCOMPARE(prefs.fontSize(), 14.0);
    }
};

QTEST_GUILESS_MAIN(PreferencesTest)
#include "tst_preferences.moc"
