#include "devserver_fixture.h"
#include "error_reporter.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace platform;

namespace {
struct Boom : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QCoro::Task<> failNobodyWaits() {
    throw Boom("nobody waits for this task");
    co_return;
}

nlohmann::ordered_json events(DevServerFixture &server) {
    return server.get(QStringLiteral("/_test/errors")).json()["events"];
}
}  // namespace

class ErrorReporterTest : public QObject {
    Q_OBJECT
    DevServerFixture m_server{{}};

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
    }

    void parsesDsn_data() {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "https://abc123@o1.ingest.sentry.io/42" << "https://o1.ingest.sentry.io/api/42/envelope/" << "abc123";
        QTest::newRow("port and prefix") << "http://k:secret@127.0.0.1:9000/base/7" << "http://127.0.0.1:9000/base/api/7/envelope/" << "k";
        QTest::newRow("no key") << "https://o1.ingest.sentry.io/42" << "" << "";
        QTest::newRow("no project") << "https://abc@o1.ingest.sentry.io/" << "" << "";
        QTest::newRow("other scheme") << "ftp://abc@host/1" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void parsesDsn() {
        QFETCH(QString, dsn);
        QFETCH(QString, endpoint);
        QFETCH(QString, key);
        const auto parsed = SentryDsn::parse(dsn);
        QCOMPARE(parsed.has_value(), !endpoint.isEmpty());
        if (parsed) {
            QCOMPARE(parsed->envelopeUrl.toString(), endpoint);
            QCOMPARE(parsed->publicKey, key);
            QVERIFY(parsed->authHeader(QStringLiteral("c/1")).contains("sentry_key=" + key.toLatin1()));
        }
    }

    void deliversEventWithTypeMessageHintAndStack() {
        QTemporaryDir spool;
        ErrorReporter reporter({m_server.sentryDsn(), 1.0, 1.0, QStringLiteral("korvi@test"), QStringLiteral("test"), QDir(spool.path())});
        QSignalSpy delivered(&reporter, &ErrorReporter::delivered);
        const int before = static_cast<int>(events(m_server).size());
        try {
            throw Boom("login went wrong");
        } catch (...) {
            reporter.report(std::current_exception(), {{QStringLiteral("page"), QStringLiteral("login")}});
        }
        QVERIFY(delivered.wait(10000));
        QCOMPARE(reporter.pendingCount(), 0);
        const auto all = events(m_server);
        QCOMPARE(static_cast<int>(all.size()), before + 1);
        const auto &event = all.back();
        const auto &exception = event["exception"]["values"][0];
        QVERIFY(QString::fromStdString(exception["type"]).contains(QStringLiteral("Boom")));
        QCOMPARE(QString::fromStdString(exception["value"].get<std::string>()), QStringLiteral("login went wrong"));
        QVERIFY(!exception["stacktrace"]["frames"].empty());
        QCOMPARE(QString::fromStdString(event["extra"]["page"].get<std::string>()), QStringLiteral("login"));
        QCOMPARE(QString::fromStdString(event["tags"]["page"].get<std::string>()), QStringLiteral("login"));
        QCOMPARE(QString::fromStdString(event["release"].get<std::string>()), QStringLiteral("korvi@test"));
    }

    void sampledOutEventsAreNotKept() {
        QTemporaryDir spool;
        ErrorReporter reporter({m_server.sentryDsn(), 0.0, 1.0, {}, {}, QDir(spool.path())});
        const auto before = events(m_server).size();
        reporter.reportMessage(QStringLiteral("T"), QStringLiteral("dropped"));
        QTest::qWait(300);
        QCOMPARE(reporter.pendingCount(), 0);
        QCOMPARE(events(m_server).size(), before);
    }

    void unsentReportsWaitOnDiskForTheNextStart() {
        QTemporaryDir spool;
        {
            // A closed port: the report cannot leave now.
            ErrorReporter offline({QStringLiteral("http://k@127.0.0.1:9/1"), 1.0, 1.0, {}, {}, QDir(spool.path())});
            offline.reportMessage(QStringLiteral("Offline"), QStringLiteral("kept for later"));
            QTRY_COMPARE(offline.pendingCount(), 1);
            QTest::qWait(200);
            QCOMPARE(offline.pendingCount(), 1);
        }
        ErrorReporter online({m_server.sentryDsn(), 1.0, 1.0, {}, {}, QDir(spool.path())});
        QCOMPARE(online.pendingCount(), 1);
        QCoro::waitFor(online.flush());
        QCOMPARE(online.pendingCount(), 0);
        QCOMPARE(QString::fromStdString(events(m_server).back()["exception"]["values"][0]["value"].get<std::string>()), QStringLiteral("kept for later"));
    }

    void refusedReportsAreNotResent() {
        QTemporaryDir spool;
        QString wrongKey = m_server.sentryDsn();
        wrongKey.replace(QRegularExpression(QStringLiteral("//[0-9a-f]+@")), QStringLiteral("//0000@"));
        ErrorReporter reporter({wrongKey, 1.0, 1.0, {}, {}, QDir(spool.path())});
        reporter.reportMessage(QStringLiteral("T"), QStringLiteral("refused"));
        QTRY_COMPARE(reporter.pendingCount(), 0);
    }

    // A detached task's failure reaches the reporter of the unhandled-failure route while
    // that route stands, and nothing after it ends; a nested route gives the outer one back.
    void detachedFailuresFollowTheUnhandledRoute() {
        QTemporaryDir outerSpool;
        QTemporaryDir innerSpool;
        ErrorReporter outer({{}, 1.0, 1.0, {}, {}, QDir(outerSpool.path())});  // no address: kept on disk
        ErrorReporter inner({{}, 1.0, 1.0, {}, {}, QDir(innerSpool.path())});
        runDetached(failNobodyWaits());  // no route yet: only logged
        {
            UnhandledFailureRoute outerRoute(&outer);
            {
                UnhandledFailureRoute innerRoute(&inner);
                runDetached(failNobodyWaits());
                QTRY_COMPARE(inner.pendingCount(), 1);
            }
            runDetached(failNobodyWaits());
            QTRY_COMPARE(outer.pendingCount(), 1);
        }
        runDetached(failNobodyWaits());
        {
            // A later route shows whether anything was still on its way.
            UnhandledFailureRoute last(&inner);
            runDetached(failNobodyWaits());
            QTRY_COMPARE(inner.pendingCount(), 2);
        }
        QCOMPARE(outer.pendingCount(), 1);
    }
};

QTEST_GUILESS_MAIN(ErrorReporterTest)
#include "tst_error_reporter.moc"
