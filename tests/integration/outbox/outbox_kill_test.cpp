// The outbox through kills: a driver program on the kit and its SQLite store is killed
// (SIGKILL) before its messages could leave, after a request left but before its answer,
// and while it sends the waiting messages again; started again, it must deliver each
// message exactly once. Killed in the middle of its store's writes, the store must open
// intact, with the outbox as it was.

#include "chat_server.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

#include <memory>

namespace {

// One run of the driver, read line by line.
class DriverRun {
public:
    explicit DriverRun(const QStringList &args) {
        m_process.setProgram(QStringLiteral(OUTBOX_DRIVER));
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
    }
    ~DriverRun() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Waits for a line that starts with `prefix`; the line, or empty after `timeoutMs`.
    QString waitFor(const QString &prefix, int timeoutMs = 30000) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                m_lines.append(line);
                if (line.startsWith(prefix))
                    return line;
            }
            if (waited.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning) {
                qWarning().noquote() << "driver said:" << m_lines.join(QStringLiteral(" | "))
                                     << QString::fromUtf8(m_process.readAllStandardError()).right(2000);
                return {};
            }
            m_process.waitForReadyRead(100);
        }
    }
    void kill() {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5000);
    }
    int finish() {
        m_process.waitForFinished(30000);
        return m_process.exitCode();
    }

private:
    QProcess m_process;
    QStringList m_lines;
};

}  // namespace

class OutboxKillTest : public QObject {
    Q_OBJECT

    ChatServer m_server;
    ChatLogin m_alice;
    std::unique_ptr<chatkit::ChatClient> m_bob;
    QString m_unreachable;

    QStringList driverArgs(const QString &base, const QString &store, const QString &channelId) {
        return {QStringLiteral("--base"), base, QStringLiteral("--api-key"), m_server.fixture().apiKey(),
                QStringLiteral("--user-id"), m_alice.userId, QStringLiteral("--token"), m_alice.token,
                QStringLiteral("--store"), store, QStringLiteral("--channel"), channelId};
    }
    QStringList online(const QString &store, const QString &channelId) {
        return driverArgs(m_server.fixture().baseUrl(), store, channelId);
    }
    QStringList offline(const QString &store, const QString &channelId) {
        return driverArgs(m_unreachable, store, channelId);
    }
    static QStringList sending(int count, const QString &prefix) {
        return {QStringLiteral("--send"), QString::number(count), QStringLiteral("--prefix"), prefix};
    }

    // A new channel of alice and bob.
    QString newChannel() {
        return watchedChannel(*m_bob, QStringLiteral("outbox"), {m_alice.userId, m_server.login(QStringLiteral("bob")).userId})
            ->id();
    }
    QString messagePath(const QString &channelId) {
        return QStringLiteral("/channels/messaging/%1/message").arg(channelId);
    }
    // The service answers the next `count` sends to the channel only after a minute.
    void holdSends(const QString &channelId, int count) {
        const auto answer = m_server.call("POST", QStringLiteral("/_test/chat/hold_answers"),
                                          {{"count", count}, {"delay_ms", 60000},
                                           {"path_prefix", messagePath(channelId).toStdString()}});
        QVERIFY(answer.value("ok", false));
    }
    // How many times the service holds each id among the channel's messages.
    QHash<QString, int> stored(const QString &channelId) {
        const QString path = QStringLiteral("/channels/messaging/%1/query?api_key=%2&user_id=%3")
                                 .arg(channelId, m_server.fixture().apiKey(), m_alice.userId);
        const nlohmann::ordered_json body = {{"state", true}, {"messages", {{"limit", 300}}}};
        const HttpResult r = m_server.fixture().send("POST", path, QByteArray::fromStdString(body.dump()),
                                                     "application/json",
                                                     {{"Authorization", m_alice.token.toUtf8()}, {"stream-auth-type", "jwt"}});
        QHash<QString, int> counts;
        const auto json = r.json();
        if (json.is_object() && json.contains("messages"))
            for (const auto &m : json["messages"])
                ++counts[QString::fromStdString(m.value("id", std::string()))];
        return counts;
    }
    void verifyExactlyOnce(const QString &channelId, const QStringList &ids) {
        const QHash<QString, int> counts = stored(channelId);
        for (const QString &id : ids)
            QVERIFY2(counts.value(id) == 1, qPrintable(QStringLiteral("%1 stored %2 times").arg(id).arg(counts.value(id))));
    }
    static QStringList idsOf(const QString &prefix, int count) {
        QStringList ids;
        for (int n = 1; n <= count; ++n)
            ids << QStringLiteral("%1-%2").arg(prefix).arg(n);
        return ids;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        m_alice = m_server.login(QStringLiteral("alice"));
        m_bob = m_server.connected(QStringLiteral("bob"));
        // A loopback port that nothing listens on: the service out of reach.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        m_unreachable = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
    }
    void cleanup() { m_server.clearFaults(); }

    void killedBeforeTheSend() {
        QTemporaryDir store;
        const QString channel = newChannel();
        const QString prefix = uniqueId(QStringLiteral("before"));
        {
            DriverRun queued(offline(store.path(), channel) + sending(3, prefix));
            QVERIFY(!queued.waitFor(QStringLiteral("queued ") + prefix + QStringLiteral("-3")).isEmpty());
            queued.kill();
        }
        QVERIFY(stored(channel).isEmpty());
        DriverRun restarted(online(store.path(), channel));
        QVERIFY(!restarted.waitFor(QStringLiteral("delivered")).isEmpty());
        QCOMPARE(restarted.finish(), 0);
        verifyExactlyOnce(channel, idsOf(prefix, 3));
    }

    void killedAfterTheRequestLeft() {
        QTemporaryDir store;
        const QString channel = newChannel();
        const QString prefix = uniqueId(QStringLiteral("left"));
        const QString id = prefix + QStringLiteral("-1");
        holdSends(channel, 1);
        m_server.fixture().clearRequestLog();
        {
            DriverRun sending1(online(store.path(), channel) + sending(1, prefix));
            QVERIFY(!sending1.waitFor(QStringLiteral("queued ") + id).isEmpty());
            // The service stored it; its answer is held back.
            QTRY_COMPARE_WITH_TIMEOUT(stored(channel).value(id), 1, 15000);
            sending1.kill();
        }
        m_server.clearFaults();
        DriverRun restarted(online(store.path(), channel));
        QVERIFY(!restarted.waitFor(QStringLiteral("delivered")).isEmpty());
        QCOMPARE(restarted.finish(), 0);
        // Sent again from the outbox, and taken as delivered when the service knew it.
        QCOMPARE(m_server.fixture().loggedRequests(messagePath(channel)).size(), size_t(2));
        verifyExactlyOnce(channel, {id});
    }

    void killedWhileRecovering() {
        QTemporaryDir store;
        const QString channel = newChannel();
        const QString prefix = uniqueId(QStringLiteral("recovering"));
        {
            DriverRun queued(offline(store.path(), channel) + sending(3, prefix));
            QVERIFY(!queued.waitFor(QStringLiteral("queued ") + prefix + QStringLiteral("-3")).isEmpty());
            queued.kill();
        }
        holdSends(channel, 3);
        {
            DriverRun resending(online(store.path(), channel));
            // Killed once the first waiting message reached the service, its answer held.
            QTRY_VERIFY_WITH_TIMEOUT(!stored(channel).isEmpty(), 15000);
            resending.kill();
        }
        m_server.clearFaults();
        DriverRun restarted(online(store.path(), channel));
        QVERIFY(!restarted.waitFor(QStringLiteral("delivered")).isEmpty());
        QCOMPARE(restarted.finish(), 0);
        verifyExactlyOnce(channel, idsOf(prefix, 3));
    }

    void killedMidWrite_data() {
        QTest::addColumn<int>("batches");
        QTest::newRow("first write") << 1;
        QTest::newRow("after a few") << 7;
        QTest::newRow("after many") << 60;
    }
    void killedMidWrite() {
        QFETCH(int, batches);
        QTemporaryDir store;
        const QString channel = newChannel();
        const QString prefix = uniqueId(QStringLiteral("midwrite"));
        {
            DriverRun queued(offline(store.path(), channel) + sending(1, prefix));
            QVERIFY(!queued.waitFor(QStringLiteral("queued ")).isEmpty());
            queued.kill();
        }
        {
            DriverRun churning(offline(store.path(), channel) + QStringList{QStringLiteral("--churn")});
            QVERIFY(!churning.waitFor(QStringLiteral("churn %1").arg(batches)).isEmpty());
            churning.kill();  // the next transaction is under way
        }
        DriverRun check(offline(store.path(), channel) + QStringList{QStringLiteral("--check")});
        const QString outbox = check.waitFor(QStringLiteral("outbox"));
        QCOMPARE(check.finish(), 0);
        const QStringList ids = outbox.split(QLatin1Char(' ')).mid(1);
        QVERIFY2(ids.contains(prefix + QStringLiteral("-1")), qPrintable(outbox));
        // The churn's own outbox row: one, whichever transaction was the last to commit.
        QCOMPARE(ids.filter(QStringLiteral("churn-")).size(), 1);
        // Opened as it was, not set aside.
        QCOMPARE(QDir(store.path()).entryList({QStringLiteral("*unusable*")}).size(), 0);
    }
};

QTEST_GUILESS_MAIN(OutboxKillTest)
#include "outbox_kill_test.moc"
