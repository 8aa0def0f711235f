// The program's chat client without a service: the stored push switch and token, the
// push switch's failing registration, application-wide bans, and the fresh state after
// a disconnect, and what does not outlive a client or its user (users cache, log level).

#include "sync_wait.h"

#include "app_config.h"
#include "chat/korvi_chat_client.h"
#include "chat/korvi_client_state.h"
#include "secure_store.h"

#include "chatkit/client/channel_state.h"
#include "chatkit/client/client_context.h"
#include "chatkit/wire/decoder.h"

#include <QTest>

using namespace chatkit;
using Json = nlohmann::ordered_json;

namespace {

// Builds the options every client in these tests starts from: the base URL points where no service
// answers, so any step that has to reach the service fails, as the token rows of
// storedSwitchAndToken expect.
ChatClientOptions offline() {
    ChatClientOptions options;
    options.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));  // nothing listens
    options.receiveTimeout = std::chrono::milliseconds(2000);
    return options;
}

// Serialises JSON into the raw bytes that the event handler takes as one incoming frame.
QByteArray frame(const Json &j) {
    return QByteArray::fromStdString(j.dump());
}

// Feeds a health.check frame whose "me" object makes the given id the client's current user, with
// role user and no mutes, so the tests get a current user without a real connection.
void connectAs(ChatClient &client, const QString &id) {
    clientContext(client).events.handleFrame(frame({{"type", "health.check"}, {"connection_id", "c"},
                              {"me", {{"id", id.toStdString()}, {"role", "user"}, {"mutes", Json::array()}}}}));
}

// Builds an event of the given type for a user named "N". With a cid the event belongs to that
// channel; without one it is application-wide, and applicationWideBans tells these two apart.
Json ban(const QString &type, const QString &userId, const QString &cid = {}) {
    Json e = {{"type", type.toStdString()}, {"user", {{"id", userId.toStdString()}, {"name", "N"}}}};
    if (!cid.isEmpty())
        e["cid"] = cid.toStdString();
    return e;
}

// A registrar that works: what a real push service would do.
class FakeRegistrar : public PushRegistrar {
public:
    // Completes at once with a fixed token, so the registration step succeeds even though no push
    // service is present.
    QCoro::Task<QString> registerDevice() override { co_return QStringLiteral("device-token"); }
    QString provider() const override { return QStringLiteral("firebase"); }
};

}  // namespace

// Each slot makes its own in-memory secure store and client. State passes between clients only
// where a test reuses one store for a second, "next run" client.
class KorviChatClientTest : public QObject {
    Q_OBJECT

private slots:
    // Each row seeds the store with raw strings and gives the switch and token expected after
    // loading. The switch reads as on when the key is absent and as off for "0" or any other text,
    // such as "yes". A stored token is loaded only when PUSH_TOKEN_VER is "2"; version "1" or no
    // version gives no token.
    void storedSwitchAndToken_data() {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<QString>("token");  // empty: none loaded
        QTest::newRow("first run") << QVariantMap{} << true << "";
        QTest::newRow("switched off") << QVariantMap{{"ALLOW_NOTIFICATION", "0"}} << false << "";
        QTest::newRow("other text is off") << QVariantMap{{"ALLOW_NOTIFICATION", "yes"}} << false << "";
        QTest::newRow("token of version 2") << QVariantMap{{"PUSH_TOKEN", "t1"}, {"PUSH_TOKEN_VER", "2"}} << true << "t1";
        QTest::newRow("token of version 1") << QVariantMap{{"PUSH_TOKEN", "t1"}, {"PUSH_TOKEN_VER", "1"}} << true << "";
        QTest::newRow("token without version") << QVariantMap{{"PUSH_TOKEN", "t1"}} << true << "";
    }
    void storedSwitchAndToken() {
        QFETCH(QVariantMap, stored);
        QFETCH(bool, allow);
        QFETCH(QString, token);
        platform::MemorySecureStore store;
        // The store is seeded before the client is constructed, because the client reads it while
        // loading.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            testing::syncWait(store.write(it.key(), it.value().toString()));
        KorviChatClient client(QStringLiteral("k"), offline(), &store, nullptr);
        // Waits for the asynchronous load of the stored switch and token, so the getters below see
        // the stored values.
        testing::syncWait(client.loaded());
        QCOMPARE(client.allowNotification(), std::optional<bool>(allow));
        // value_or turns "no token" into the empty string, so one comparison covers both kinds of
        // row.
        QCOMPARE(client.pushToken().value_or(QString()), token);
        // Disconnecting removes a device only when a token was loaded (here the removal
        // fails: no service), and always ends disconnected with a fresh state.
        bool failed = false;
        try {
            testing::syncWait(client.disconnectUser());
        } catch (const ChatError &) {
            failed = true;
        }
        // Rows that loaded a token expect a ChatError; the other rows expect the disconnect to
        // succeed.
        QCOMPARE(failed, !token.isEmpty());
        // When a token was loaded, its store entry must be gone even though removing the device
        // from the service failed.
        QVERIFY(!store.entries().contains(QStringLiteral("PUSH_TOKEN")) || token.isEmpty());
        QVERIFY(!client.pushToken());
        QCOMPARE(client.connectionState(), ChatClient::ConnectionState::Disconnected);
    }

    // With nullptr as the registrar, switching on fails with a PushRegistrationError whose text is
    // FirebasePushRegistrar::noDefaultApp.
    void switchingOnFailsWithoutPushService() {
        platform::MemorySecureStore store;
        testing::syncWait(store.write(QStringLiteral("ALLOW_NOTIFICATION"), QStringLiteral("0")));
        KorviChatClient client(QStringLiteral("k"), offline(), &store, nullptr);
        testing::syncWait(client.loaded());
        QCOMPARE(client.allowNotification(), std::optional<bool>(false));
        try {
            testing::syncWait(client.setAllowNotification(true));
            // Reaching this line means setAllowNotification returned without throwing, which fails
            // the test.
            QFAIL("the registration should fail");
        } catch (const PushRegistrationError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString::fromLatin1(FirebasePushRegistrar::noDefaultApp));
        }
        QCOMPARE(client.allowNotification(), std::optional<bool>(false));  // off for the rest of the run
        QCOMPARE(store.entries().value(QStringLiteral("ALLOW_NOTIFICATION")), QStringLiteral("1"));  // on next run

        // A second client on the same store stands for the next start of the program and reads the
        // "1" written above.
        KorviChatClient nextRun(QStringLiteral("k"), offline(), &store, nullptr);
        testing::syncWait(nextRun.loaded());
        QCOMPARE(nextRun.allowNotification(), std::optional<bool>(true));
    }

    // FakeRegistrar supplies a token, but the device registration with the chat service still
    // fails, because the client is offline.
    void workingRegistrationLeavesATokenForTheNextRun() {
        platform::MemorySecureStore store;
        KorviChatClient client(QStringLiteral("k"), offline(), &store, std::make_shared<FakeRegistrar>());
        testing::syncWait(client.loaded());
        testing::syncWait(client.setAllowNotification(true));  // already on: nothing happens
        // No key is written when the value does not change, so the store stays empty.
        QVERIFY(!store.entries().contains(QStringLiteral("ALLOW_NOTIFICATION")));
        testing::syncWait(client.setAllowNotification(false));  // no token: no device to remove
        QCOMPARE(client.allowNotification(), std::optional<bool>(false));
        // Switching off is stored as "0" and takes effect at once in this run.
        QCOMPARE(store.entries().value(QStringLiteral("ALLOW_NOTIFICATION")), QStringLiteral("0"));
        // The token is stored before the device is registered with the chat service
        // (which is not there): the switch stays off, the next run finds the token.
        QVERIFY_THROWS_EXCEPTION(chatkit::ChatError, testing::syncWait(client.setAllowNotification(true)));
        QCOMPARE(client.allowNotification(), std::optional<bool>(false));
        KorviChatClient nextRun(QStringLiteral("k"), offline(), &store, nullptr);
        testing::syncWait(nextRun.loaded());
        // The next run accepts the token, so the write must also have stored a PUSH_TOKEN_VER the
        // loader accepts; compare the "token of version 2" row.
        QCOMPARE(nextRun.pushToken(), std::optional<QString>(QStringLiteral("device-token")));
        // The switch reads as on in the next run, although it stayed off in this one.
        QCOMPARE(nextRun.allowNotification(), std::optional<bool>(true));
    }

    // Bans without a cid reach the user everywhere: the users cache, the current user and the
    // member records of loaded channels. Unbans clear all of them.
    void applicationWideBans() {
        platform::MemorySecureStore store;
        KorviChatClient client(QStringLiteral("k"), offline(), &store, nullptr);
        // The client's state object is a KorviClientState, not only the kit's base state.
        QVERIFY(qobject_cast<KorviClientState *>(client.state()));
        // Without a user the ban is an error of that event only.
        clientContext(client).events.handleFrame(frame(ban("user.banned", "alice")));
        // The failed pre-connect ban does not stop later frames. Alice connects and, as the check
        // after bob's ban shows, she is not banned.
        connectAs(client, QStringLiteral("alice"));
        ClientContext &parts = clientContext(client);
        // Loads channel messaging:g with bob as a member, so the test can see a ban reach that
        // member's user.
        parts.channels.applyChannelState(
            parts.decoder.channelState(frame({{"channel", {{"id", "g"}, {"type", "messaging"}}},
                                              {"members", Json::array({{{"user_id", "bob"}, {"user", {{"id", "bob"}}}}})}})),
            false);

        // Banning bob, who is not the current user, marks his cached user and his member record
        // but leaves alice untouched.
        clientContext(client).events.handleFrame(frame(ban("user.banned", "bob")));
        QVERIFY(client.user(QStringLiteral("bob"))->banned);
        QVERIFY(!client.currentUser()->banned);
        QVERIFY(client.channelState(QStringLiteral("messaging:g"))->member(QStringLiteral("bob"))->user->banned);

        clientContext(client).events.handleFrame(frame(ban("user.banned", "alice", "messaging:g")));  // a channel's ban
        QVERIFY(!client.currentUser()->banned);
        clientContext(client).events.handleFrame(frame(ban("user.banned", "alice")));
        QVERIFY(client.currentUser()->banned);
        // The current user's ban also reaches the users cache entry with the same id.
        QVERIFY(client.user(QStringLiteral("alice"))->banned);
        clientContext(client).events.handleFrame(frame(ban("user.unbanned", "alice")));
        QVERIFY(!client.currentUser()->banned);
        // Unbanning someone other than the current user clears the flag on the cached user.
        clientContext(client).events.handleFrame(frame(ban("user.unbanned", "bob")));
        QVERIFY(!client.user(QStringLiteral("bob"))->banned);
    }

    // The disconnect installs a new state object. Bans still reach the user who connects next, so
    // the new state follows events just as the first one did.
    void freshStateAfterDisconnect() {
        platform::MemorySecureStore store;
        KorviChatClient client(QStringLiteral("k"), offline(), &store, nullptr);
        connectAs(client, QStringLiteral("alice"));
        auto *first = qobject_cast<KorviClientState *>(client.state());
        QVERIFY(first->isFollowingBans());
        testing::syncWait(client.disconnectUser());
        auto *second = qobject_cast<KorviClientState *>(client.state());
        // The pointers are compared, so this proves a new object and not the old one reset.
        QVERIFY(second && second != first);
        QVERIFY(second->isFollowingBans());
        // After the disconnect there is no current user until the next health.check.
        QVERIFY(!client.currentUser());
        connectAs(client, QStringLiteral("carol"));
        clientContext(client).events.handleFrame(frame(ban("user.banned", "carol")));
        QVERIFY(client.currentUser()->banned);
    }

    // What one user saw (here a ban of another user) does not reach the next user.
    void nextUserStartsWithAnEmptyUsersCache() {
        platform::MemorySecureStore store;
        KorviChatClient client(QStringLiteral("k"), offline(), &store, nullptr);
        connectAs(client, QStringLiteral("alice"));
        clientContext(client).events.handleFrame(frame(ban("user.banned", "bob")));
        QVERIFY(client.user(QStringLiteral("bob"))->banned);
        testing::syncWait(client.disconnectUser());
        // The disconnect empties the whole cache, including the former current user alice.
        QVERIFY(!client.user(QStringLiteral("bob")));
        QVERIFY(!client.user(QStringLiteral("alice")));
        connectAs(client, QStringLiteral("carol"));
        // Connecting carol adds only carol, and bob's ban record from alice's session does not
        // come back.
        QVERIFY(!client.user(QStringLiteral("bob")));
        QVERIFY(client.user(QStringLiteral("carol")));
    }

    // Each client logs at its own level, whichever was made last.
    void logLevelsBelongToTheirClient_data() {
        // The two rows swap the order of construction. A level that one constructor set for the
        // whole process would therefore fail one of the rows.
        QTest::addColumn<bool>("quietFirst");
        QTest::newRow("quiet client made first") << true;
        QTest::newRow("quiet client made last") << false;
    }
    void logLevelsBelongToTheirClient() {
        QFETCH(bool, quietFirst);
        platform::MemorySecureStore store;
        // Makes offline options that differ only in their log level.
        auto options = [](LogLevel level) {
            ChatClientOptions o = offline();
            o.logLevel = level;
            return o;
        };
        std::unique_ptr<KorviChatClient> quiet, talkative;
        if (quietFirst)
            quiet = std::make_unique<KorviChatClient>(QStringLiteral("k"), options(LogLevel::Off), &store, nullptr);
        talkative = std::make_unique<KorviChatClient>(QStringLiteral("k"), options(LogLevel::Warning), &store, nullptr);
        if (!quietFirst)
            quiet = std::make_unique<KorviChatClient>(QStringLiteral("k"), options(LogLevel::Off), &store, nullptr);

        // The list is static because the handler must convert to a plain function pointer and so
        // cannot capture. It is cleared because it keeps its contents from row to row.
        static QStringList heard;
        heard.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
            // Only messages in the "chatkit" category are counted, so output from Qt or the test
            // framework does not change the counts.
            if (QByteArrayView(context.category) == "chatkit")
                heard << text;
        });
        // A frame that does not parse makes the handler report it. The count is taken before the
        // talkative client reports, so each client's output is measured on its own.
        clientContext(*quiet).events.handleFrame("not a frame");
        const qsizetype fromQuiet = heard.size();
        clientContext(*talkative).events.handleFrame("not a frame");
        // The previous handler is restored before the checks, so that messages from a failing
        // QCOMPARE still reach the normal output.
        qInstallMessageHandler(previous);
        QCOMPARE(fromQuiet, 0);
        // Exactly one message is heard: the talkative client's report, since the quiet client
        // added none.
        QCOMPARE(heard.size(), 1);
        QVERIFY(heard.first().contains(QStringLiteral("malformed")));
        QCOMPARE(quiet->log().level(), LogLevel::Off);
        QCOMPARE(talkative->log().level(), LogLevel::Warning);
    }

    // The client of a deployment carries that deployment's settings, and nothing else's:
    // the pages and lists name the help assistant's channel from the client they show.
    void deploymentSettingsComeFromItsConfig() {
        AppConfig config;
        config.chatUrl = QStringLiteral("http://127.0.0.1:9/chat");
        config.resizableImageHosts = {QStringLiteral("img.example")};
        config.helpAssistantId = QStringLiteral("501");
        config.helpAssistantName = QStringLiteral("Help Desk");
        config.helpAssistantImage = QStringLiteral("https://img.example/desk.png");
        platform::MemorySecureStore store;
        // This constructor takes the AppConfig and a log level instead of ChatClientOptions and
        // derives the client's options from them, as the checks below show.
        KorviChatClient client(QStringLiteral("k"), config, &store, LogLevel::Severe);
        QCOMPARE(client.options().baseUrl, QUrl(config.chatUrl));
        QCOMPARE(client.options().resizableImageHosts, config.resizableImageHosts);
        QCOMPARE(client.options().logLevel, LogLevel::Severe);
        const HelpAssistant assistant = helpAssistantOf(&client);
        QCOMPARE(assistant.id, config.helpAssistantId);
        QCOMPARE(assistant.name, config.helpAssistantName);
        QCOMPARE(assistant.image, config.helpAssistantImage);

        config.helpAssistantName = QStringLiteral("Someone Else");  // the client kept its own copy
        QCOMPARE(helpAssistantOf(&client).name, QStringLiteral("Help Desk"));
        // A plain ChatClient carries no deployment settings, so helpAssistantOf gives an empty
        // name, just as it does for nullptr.
        ChatClient kitOnly(QStringLiteral("k"), offline());
        QCOMPARE(helpAssistantOf(&kitOnly).name, QString());
        QCOMPARE(helpAssistantOf(nullptr).name, QString());
    }
};

QTEST_GUILESS_MAIN(KorviChatClientTest)
#include "korvi_chat_client_test.moc"
