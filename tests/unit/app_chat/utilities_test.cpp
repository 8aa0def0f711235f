// The debounced call and the conversion to US Eastern time.

#include "util/function_proxy.h"
#include "util/time_zone.h"

#include <QElapsedTimer>
#include <QTest>

class UtilitiesTest : public QObject {
    Q_OBJECT

private slots:
    // The second debounce, about 150 ms in, restarts the 300 ms wait. The single run therefore
    // comes at 450 ms or later, not at 300 ms.
    void debounceRunsOnceAfterTheLastCall() {
        int runs = 0;
        qint64 ranAt = 0;
        QElapsedTimer clock;
        clock.start();
        FunctionProxy proxy([&] {
            ++runs;
            ranAt = clock.elapsed();
        }, 300);
        proxy.debounce();
        QTest::qWait(150);
        const qint64 secondCall = clock.elapsed();
        proxy.debounce();
        QVERIFY(proxy.isPending());
        // QTRY keeps the event loop running while it polls, so the proxy's timer can fire.
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 2000);
        QVERIFY(ranAt >= secondCall + 300);  // counted from the second call
        QVERIFY(!proxy.isPending());
        // Waits longer than a full delay to show that no second run was queued.
        QTest::qWait(400);
        QCOMPARE(runs, 1);
    }

    void proxiesAreIndependent() {
        int a = 0;
        int b = 0;
        FunctionProxy first([&] { ++a; }, 50);
        FunctionProxy second([&] { ++b; }, 50);
        // Different keys mean one proxy's debounce does not replace the other's pending call, so
        // both run.
        QVERIFY(first.key() != second.key());
        first.debounce();
        second.debounce();
        QTRY_COMPARE(a, 1);
        QTRY_COMPARE(b, 1);
    }

    void flushRunsAPendingCallOnce() {
        int runs = 0;
        // The one-minute delay means only flush can run the call within the test.
        FunctionProxy proxy([&] { ++runs; }, 60000);
        proxy.flush();  // nothing waits
        QCOMPARE(runs, 0);
        proxy.debounce();
        proxy.flush();
        QCOMPARE(runs, 1);
        QVERIFY(!proxy.isPending());
        proxy.flush();
        QCOMPARE(runs, 1);
    }

    void destroyedProxyNeverRuns() {
        int runs = 0;
        {
            // The proxy is destroyed with a call pending. The 150 ms wait, well past the 50 ms
            // delay, shows that the call was cancelled.
            FunctionProxy proxy([&] { ++runs; }, 50);
            proxy.debounce();
        }
        QTest::qWait(150);
        QCOMPARE(runs, 0);
    }

    // The rows cover standard time (minus 5 hours), daylight time (minus 4 hours), and a
    // conversion that crosses midnight back into February 29 of a leap year.
    void easternTime_data() {
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<QString>("local");
        QTest::addColumn<int>("offsetSeconds");
        QTest::newRow("winter") << QDateTime(QDate(2024, 1, 15), QTime(17, 0), Qt::UTC) << "2024-01-15T12:00:00" << -5 * 3600;
        QTest::newRow("summer") << QDateTime(QDate(2024, 7, 15), QTime(16, 0), Qt::UTC) << "2024-07-15T12:00:00" << -4 * 3600;
        QTest::newRow("day before") << QDateTime(QDate(2024, 3, 1), QTime(2, 30), Qt::UTC) << "2024-02-29T21:30:00" << -5 * 3600;
    }
    void easternTime() {
        QFETCH(QDateTime, utc);
        QFETCH(QString, local);
        QFETCH(int, offsetSeconds);
        const QDateTime est = convertTimeToEST(utc);
        // left(19) drops the ISO offset suffix, so only the local date and time are compared.
        QCOMPARE(est.toString(Qt::ISODate).left(19), local);
        QCOMPARE(est.offsetFromUtc(), offsetSeconds);
        // QDateTime equality compares instants, so the converted value must equal its UTC input.
        QCOMPARE(est, utc);  // the same instant
    }
};

QTEST_GUILESS_MAIN(UtilitiesTest)
#include "utilities_test.moc"
