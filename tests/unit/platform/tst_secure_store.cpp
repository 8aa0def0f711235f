#include "keychain_secure_store.h"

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
        bool ephemeral = false;
        QObject owner;
        SecureStore *store = QCoro::waitFor(
            openSecureStore(QStringLiteral("korvi-test-nobus"), {}, &owner, &ephemeral));
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
        if (!ephemeral)
            QSKIP("this session already holds a connection to a working bus");
        QVERIFY(qobject_cast<MemorySecureStore *>(store));
        exerciseStore(*store);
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
