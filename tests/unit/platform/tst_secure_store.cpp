#include "fallback_secure_store.h"
#include "keychain_secure_store.h"
#include "scripted_keyring.h"

#include <QSignalSpy>

#include <QCoroTask>
#include <QTest>
#include <QUuid>

using namespace platform;

namespace {

// The same contract for every backend: read what was written, delete one, delete all.
void exerciseStore(SecureStore &store) {
    QCoro::waitFor(store.removeAll());
    QCOMPARE(QCoro::waitFor(store.read(QStringLiteral("STREAM_TOKEN"))), std::nullopt);
    QCoro::waitFor(store.write(QStringLiteral("STREAM_TOKEN"), QStringLiteral("t0k€n")));
    QCoro::waitFor(store.write(QStringLiteral("user"), QStringLiteral("{\"userId\":1}")));
    QCoro::waitFor(store.write(QStringLiteral("custom"), QStringLiteral("v")));
    QCOMPARE(QCoro::waitFor(store.read(QStringLiteral("STREAM_TOKEN"))), QStringLiteral("t0k€n"));
    QCoro::waitFor(store.write(QStringLiteral("STREAM_TOKEN"), QStringLiteral("second")));
    QCOMPARE(QCoro::waitFor(store.read(QStringLiteral("STREAM_TOKEN"))), QStringLiteral("second"));
    QCoro::waitFor(store.remove(QStringLiteral("user")));
    QCOMPARE(QCoro::waitFor(store.read(QStringLiteral("user"))), std::nullopt);
    QCoro::waitFor(store.remove(QStringLiteral("never-written")));
    {
        // A read asked for after a write that nobody waited for sees that write.
        auto pending = store.write(QStringLiteral("STREAM_USER_ID"), QStringLiteral("42"));
        QCOMPARE(QCoro::waitFor(store.read(QStringLiteral("STREAM_USER_ID"))), QStringLiteral("42"));
        QCoro::waitFor(std::move(pending));
    }
    QCoro::waitFor(store.removeAll());
    QCOMPARE(QCoro::waitFor(store.read(QStringLiteral("STREAM_TOKEN"))), std::nullopt);
    QCOMPARE(QCoro::waitFor(store.read(QStringLiteral("custom"))), std::nullopt);
}

}  // namespace

class SecureStoreTest : public QObject {
    Q_OBJECT
private slots:
    void memoryStore() {
        MemorySecureStore store;
        exerciseStore(store);
    }

    // Runs first: the session bus connection, once made, is kept for the process.
    void fallsBackToMemoryWithoutKeyring() {
        // An unreachable session bus stands for a machine without a keyring.
        const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvi-test-bus");
        QObject owner;
        FallbackSecureStore *store = QCoro::waitFor(openSecureStore(QStringLiteral("korvi-test-nobus"), {}, &owner));
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
        if (!store->isEphemeral())
            QSKIP("this session already holds a connection to a working bus");
        exerciseStore(*store);
    }

    // A keyring that starts failing (a refused unlock, a refused write): the operation and
    // every later one are done in memory, the change is announced once, and nothing fails.
    void movesToMemoryWhenTheKeyringFails_data() {
        QTest::addColumn<QString>("failingOperation");
        QTest::newRow("write") << "write";
        QTest::newRow("read") << "read";
        QTest::newRow("remove all") << "removeAll";
    }
    void movesToMemoryWhenTheKeyringFails() {
        QFETCH(QString, failingOperation);
        auto keyring = std::make_unique<ScriptedKeyring>();
        ScriptedKeyring *backend = keyring.get();
        QCoro::waitFor(backend->write(QStringLiteral("ALLOW_NOTIFICATION"), QStringLiteral("0")));
        FallbackSecureStore store(std::move(keyring));
        QSignalSpy changed(&store, &FallbackSecureStore::ephemeralChanged);
        QCOMPARE(QCoro::waitFor(store.read(QStringLiteral("ALLOW_NOTIFICATION"))), QStringLiteral("0"));
        QVERIFY(!store.isEphemeral());

        backend->failing = true;
        if (failingOperation == QLatin1String("write"))
            QCoro::waitFor(store.write(QStringLiteral("user"), QStringLiteral("{}")));
        else if (failingOperation == QLatin1String("read"))
            QCOMPARE(QCoro::waitFor(store.read(QStringLiteral("user"))), std::nullopt);
        else
            QCoro::waitFor(store.removeAll());
        QVERIFY(store.isEphemeral());
        QCOMPARE(changed.count(), 1);
        const int keyringCalls = backend->calls;
        exerciseStore(store);
        QCOMPARE(backend->calls, keyringCalls);  // the keyring is left alone from then on
        QCOMPARE(changed.count(), 1);
    }

    // Runs against a real Secret Service (scripts/test starts one in a private session bus).
    void keyringStore() {
        const QString service = QStringLiteral("korvi-test-") + QUuid::createUuid().toString(QUuid::Id128);
        KeychainSecureStore store(service, {QStringLiteral("ALLOW_NOTIFICATION")});
        if (!QCoro::waitFor(store.probe()))
            QSKIP("no Secret Service on this session bus (run through scripts/test)");
        exerciseStore(store);

        // A known key is deleted by removeAll even when this store never wrote it.
        KeychainSecureStore other(service);
        QCoro::waitFor(other.write(QStringLiteral("ALLOW_NOTIFICATION"), QStringLiteral("0")));
        QCoro::waitFor(store.removeAll());
        QCOMPARE(QCoro::waitFor(other.read(QStringLiteral("ALLOW_NOTIFICATION"))), std::nullopt);
    }

};

QTEST_GUILESS_MAIN(SecureStoreTest)
#include "tst_secure_store.moc"
