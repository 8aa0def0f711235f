// The program's chat client against the devserver: connecting as start-up does, bans of
// the whole service reaching the current user, and disconnecting with a push device.

#include "chat_server.h"

#include "chat/korvi_chat_client.h"
#include "chat/korvi_client_state.h"
#include "secure_store.h"

using namespace chatkit;
using testing::syncWait;

// Starts its own ChatServer and logs dave in once; d keeps dave's user id and token for every
// slot.
class KorviClientTest : public QObject {
    Q_OBJECT

    ChatServer server;
    ChatLogin d;

    // Each slot passes its own MemorySecureStore, so a push token stored in one slot never reaches
    // another; the last argument is nullptr.
    std::unique_ptr<KorviChatClient> makeClient(platform::SecureStore *store) {
        return std::make_unique<KorviChatClient>(server.fixture().apiKey(), server.options(), store, nullptr);
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        d = server.login(QStringLiteral("dave"));
    }

    void startUpConnectAndBans() {
        platform::MemorySecureStore store;
        auto client = makeClient(&store);
        User user;
        user.id = d.userId;  // start-up knows only the stored id
        // connectUser sets the current user id at once, before its result is awaited; that is
        // checked between the call and the wait.
        auto connecting = client->connectUser(user, d.token);
        QCOMPARE(client->currentUserId(), d.userId);
        syncWait(std::move(connecting));
        QVERIFY(!client->currentUser()->banned);

        auto admin = server.connected(QStringLiteral("admin"));
        syncWait(admin->banUser(d.userId));
        // The ban reaches both the current user and the client's user cache.
        QTRY_VERIFY(client->currentUser()->banned);
        QVERIFY(client->user(d.userId)->banned);
        syncWait(admin->unbanUser(d.userId));
        QTRY_VERIFY(!client->currentUser()->banned);

        // After a disconnect the same client follows the next user's bans too.
        syncWait(client->disconnectUser());
        // The same client object connects again after disconnectUser and must still follow dave's
        // bans.
        server.connect(*client, QStringLiteral("dave"));
        syncWait(admin->banUser(d.userId));
        QTRY_VERIFY(client->currentUser()->banned);
        syncWait(admin->unbanUser(d.userId));
        QTRY_VERIFY(!client->currentUser()->banned);
        syncWait(client->dispose());
    }

    void disconnectRemovesThePushDevice() {
        platform::MemorySecureStore store;
        // The store is seeded as an earlier run would leave it; loaded() must finish before
        // pushToken reflects it.
        syncWait(store.write(QStringLiteral("PUSH_TOKEN"), QStringLiteral("push-dave")));
        syncWait(store.write(QStringLiteral("PUSH_TOKEN_VER"), QStringLiteral("2")));
        auto client = makeClient(&store);
        syncWait(client->loaded());
        QCOMPARE(client->pushToken(), std::optional<QString>(QStringLiteral("push-dave")));
        server.connect(*client, QStringLiteral("dave"));
        // Registers the device on the server, so disconnectUser has a device to remove.
        syncWait(client->addDevice(QStringLiteral("push-dave"), QStringLiteral("firebase")));  // an earlier run's
        syncWait(client->disconnectUser());
        QVERIFY(!client->pushToken());
        QVERIFY(!store.entries().contains(QStringLiteral("PUSH_TOKEN")));

        // A fresh connect returns dave's own user, whose device list must no longer hold the push
        // token.
        const OwnUser me = server.connect(*client, QStringLiteral("dave"));
        QVERIFY(std::none_of(me.devices.cbegin(), me.devices.cend(),
                             [](const Device &dev) { return dev.id == QLatin1String("push-dave"); }));
    }
};

QTEST_GUILESS_MAIN(KorviClientTest)
#include "korvi_client_test.moc"
