// The presence line and its relative time, by table.

#include "l10n/app_localizations.h"
#include "presenters/presence_text.h"

#include <QTest>

// Checks relativeTimePhrase and presenceLine against a fixed instant, so the results never depend
// on the real clock.
class PresenceTextTest : public QObject {
    Q_OBJECT

private slots:
    // Each row expects the largest unit that fits, floored. For example, 90 seconds gives "1
    // minute ago" and 2 h 59 min gives "2 hours ago". A time later than now, such as -40, gives
    // "now".
    void phrases_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("same instant") << qint64(0) << "now";
        QTest::newRow("clock ahead") << qint64(-40) << "now";
        QTest::newRow("one second") << qint64(1) << "1 second ago";
        QTest::newRow("59 seconds") << qint64(59) << "59 seconds ago";
        QTest::newRow("90 seconds floor to a minute") << qint64(90) << "1 minute ago";
        QTest::newRow("5 minutes") << qint64(5 * 60 + 20) << "5 minutes ago";
        QTest::newRow("2 hours") << qint64(2 * 3600 + 59 * 60) << "2 hours ago";
        QTest::newRow("1 day") << qint64(86400 + 5) << "1 day ago";
        QTest::newRow("2 weeks") << qint64(15 * 86400) << "2 weeks ago";
        QTest::newRow("3 months") << qint64(95 * 86400) << "3 months ago";
        QTest::newRow("2 years") << qint64(800 * 86400) << "2 years ago";
    }
    void phrases() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, phrase);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        // The time is secondsAgo before now. A negative value therefore puts the time after now.
        QCOMPARE(relativeTimePhrase(now.addSecs(-secondsAgo), now), phrase);
    }

    void lines() {
        const auto texts = AppLocalizations::load(QStringLiteral("en"));
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        // While online, the line is "Online" whatever the last-seen time. Offline, it is "Last
        // seen " followed by the phrase. An invalid last-seen time gives an empty string.
        QCOMPARE(presenceLine(true, now.addDays(-3), *texts, now), QStringLiteral("Online"));
        QCOMPARE(presenceLine(false, now.addSecs(-300), *texts, now), QStringLiteral("Last seen 5 minutes ago"));
        QCOMPARE(presenceLine(false, QDateTime(), *texts, now), QString());
    }
};

QTEST_GUILESS_MAIN(PresenceTextTest)
#include "tst_presence_text.moc"
