/*
 * Starts the whole shell against the devserver harness and checks where start-up lands: the login
 * page on a first run, the home page for a stored sign-in, and the login page with an emptied
 * secure store when the stored sign-in cannot be kept. Each test gets a new Harness in init. It
 * seeds the store through storeSignIn, optionally editing the record first, then calls startShell
 * once and polls the navigator's top route, the store and the harness's request counts and error
 * events. cleanup destroys the shell before the cache and the harness that the shell points into.
 */
#include "harness.h"

#include "app_config.h"
#include "chat_user_model.h"
#include "home_page_args.h"
#include "my_app_state.h"
#include "navigator.h"
#include "user.h"

#include "chat/korvi_chat_client.h"
#include "chatkit/offline/sqlite_persistence_client.h"
#include "feed/korvi_feed_client.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class StartupTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Harness> m_h;
    // Reset first in cleanup, because the shell holds raw pointers to m_cache and to members of
    // the harness.
    std::unique_ptr<MyAppState> m_shell;
    // Created once with the test object, so the cache of every test function opens in the same
    // folder.
    QTemporaryDir m_cacheDir;
    std::unique_ptr<chatkit::SqlitePersistenceClient> m_cache;

    // Must run after init, since it dereferences m_h; each call replaces m_cache and m_shell with
    // new objects.
    MyAppState *startShell() {
        MyAppState::Services services;
        services.config = &m_h->config;
        services.texts = m_h->texts.get();
        services.reporter = m_h->reporter.get();
        services.secureStore = &m_h->store;
        m_cache = std::make_unique<chatkit::SqlitePersistenceClient>(m_cacheDir.path());
        services.chatPersistence = m_cache.get();
        platform::Preferences *prefs = m_h->preferences.get();
        // Preferences "load" as a coroutine that completes at once with the harness's own object.
        services.loadPreferences = [prefs]() -> QCoro::Task<platform::Preferences *> { co_return prefs; };
        // The factories capture the raw harness pointer, so they stay usable only while the
        // harness lives; cleanup destroys it after the shell.
        Harness *h = m_h.get();
        services.makeChatClient = [h](QString key) { return h->makeChatClient(key); };
        services.makeFeedClient = [h](QString key) { return h->makeFeedClient(key); };
        m_shell = std::make_unique<MyAppState>(services);
        // Tests do not assume start-up has finished when this returns; they poll the route and
        // other state with the QTRY macros.
        m_shell->start();
        return m_shell.get();
    }

    // Gives an empty string while the navigator has no page yet, so QTRY_COMPARE can begin polling
    // before the first route is pushed.
    QString topRoute() const {
        return m_shell->navigator()->current() ? m_shell->navigator()->current()->name() : QString();
    }

    // nullopt when the secure store has no "user" entry, for example after the shell has ended the
    // sign-in.
    std::optional<account::User> storedRecord() {
        const auto text = QCoro::waitFor(m_h->store.read(QStringLiteral("user")));
        return text ? std::optional(account::User::fromJsonString(*text)) : std::nullopt;
    }

    // A chat token of the record's member, `expiresIn` seconds from now (negative: expired).
    QString chatToken(const nlohmann::ordered_json &record, int expiresIn) {
        // The devserver's test endpoint mints a token for the record's userId. An exp_in of -60
        // gives a token that expired a minute ago. An empty string comes back if the answer has no
        // token field.
        const nlohmann::ordered_json claims{{"user_id", std::to_string(record["userId"].get<qint64>())},
                                            {"exp_in", expiresIn}};
        const HttpResult minted = m_h->server.send("POST", QStringLiteral("/_test/chat/token"),
                                                   QByteArray::fromStdString(claims.dump()));
        return QString::fromStdString(minted.json().value("token", std::string()));
    }
    // Empty when the store has no STREAM_TOKEN entry.
    QString storedChatToken() {
        return QCoro::waitFor(m_h->store.read(QStringLiteral("STREAM_TOKEN"))).value_or(QString());
    }

private slots:
    void init() {
        // A new Harness for each test function; a failed start fails the test with the harness's
        // message.
        m_h = std::make_unique<Harness>();
        QString error;
        QVERIFY2(m_h->start(&error), qPrintable(error));
    }
    void cleanup() {
        m_shell.reset();
        m_cache.reset();
        m_h.reset();
    }

    void firstRunOpensTheLoginPage() {
        MyAppState *shell = startShell();
        QTRY_COMPARE(topRoute(), QStringLiteral("/login_page"));
        QVERIFY(shell->appVisible());
        QVERIFY(!shell->loadingVisible());
        // The feed task is still pending ("...") while the first two tasks have reported OK.
        QCOMPARE(shell->tasks()->lines(), QStringList({"Initialize connection OK", "Loading preferences OK",
                                                       "Initialize feed ..."}));
        // A 300 ms wait shows that the feed task stays pending rather than failing when nobody is
        // signed in.
        QTest::qWait(300);  // the feed task keeps waiting for a user
        QCOMPARE(shell->tasks()->status(MyAppState::kInitFeed), QStringLiteral("..."));
        QCOMPARE(shell->currentUserId(), QString());
    }

    void restoredSignInOpensHomeWithBothClients() {
        m_h->storeSignIn(QStringLiteral("alice"));
        const QString aliceId = storedRecord()->streamUserId();
        MyAppState *shell = startShell();
        QTRY_COMPARE(topRoute(), QStringLiteral("/home"));
        const auto args = shell->navigator()->current()->arguments().value<HomePageArgs>();
        QVERIFY(args.chatClient);
        QVERIFY(args.feedClient);
        QCOMPARE(args.chatClient->currentUserId(), aliceId);
        QCOMPARE(shell->currentUserId(), aliceId);
        // The route is pushed before the connection is made, so the connection is polled on its
        // own.
        QTRY_VERIFY(args.chatClient->isConnected());
        // The offline store serves a restored sign-in as it serves a login.
        QCOMPARE(args.chatClient->persistenceClient(), m_cache.get());
        // The shared offline cache is bound to the restored member, not only the client's pointer
        // to it.
        QTRY_COMPARE(m_cache->userId(), aliceId);
        // The feed task ends once the chat service sent the profile and the feed user got it.
        QTRY_COMPARE(shell->tasks()->status(MyAppState::kInitFeed), QStringLiteral("OK"));
        QTRY_VERIFY(args.feedClient->currentUser());
        QCOMPARE(args.feedClient->currentUser()->id, aliceId);
    }

    // The chat service does not answer: the home page names the member from the stored
    // record, not by the first characters of the user id.
    void offlineStartNamesTheMemberFromTheStoredRecord() {
        m_h->storeSignIn(QStringLiteral("alice"));
        m_h->config.chatUrl = QStringLiteral("http://127.0.0.1:9");  // nothing listens
        MyAppState *shell = startShell();
        QTRY_COMPARE(topRoute(), QStringLiteral("/home"));
        const auto args = shell->navigator()->current()->arguments().value<HomePageArgs>();
        // The home page opens even though the client never connected.
        QVERIFY(!args.chatClient->isConnected());
        ChatUserModel user;
        user.setClient(args.chatClient);
        // With no answer from the chat service, the id and the name can only come from the stored
        // record.
        QCOMPARE(user.id(), storedRecord()->streamUserId());
        QCOMPARE(user.name(), QStringLiteral("alice"));
    }

    void userMissingOnTheChatServiceEndsTheStoredSignIn() {
        m_h->storeSignIn(QStringLiteral("bob"));
        const QString bobId = storedRecord()->streamUserId();
        QCOMPARE(m_h->server.send("DELETE", QStringLiteral("/_test/chat/users/") + bobId, {}).status, 200);
        // Events are counted before start, so that only events raised by this start-up are
        // checked.
        const auto eventsBefore = m_h->errorEvents().size();
        startShell();
        QTRY_COMPARE(topRoute(), QStringLiteral("/login_page"));
        QTRY_VERIFY(m_h->store.entries().isEmpty());
        QTRY_VERIFY(m_h->errorEvents().size() > eventsBefore);
        const auto event = m_h->errorEvents().back();
        // The newest reported exception's type must name ChatError.
        QVERIFY(QString::fromStdString(event["exception"]["values"][0]["type"]).contains(QStringLiteral("ChatError")));
    }

    // The push device cannot be removed while the sign-in ends: the store is still
    // cleared, the login page still shown, and the chat service's refusal still reported.
    void userMissingEndsTheSignInEvenWhenTheDeviceStays() {
        m_h->storeSignIn(QStringLiteral("bob"));
        // A stored push token and version make ending the sign-in try to remove the device as
        // well.
        QCoro::waitFor(m_h->store.write(QString::fromLatin1(KorviChatClient::pushTokenKey), QStringLiteral("device-1")));
        QCoro::waitFor(m_h->store.write(QString::fromLatin1(KorviChatClient::pushTokenVersionKey), QStringLiteral("2")));
        const QString bobId = storedRecord()->streamUserId();
        QCOMPARE(m_h->server.send("DELETE", QStringLiteral("/_test/chat/users/") + bobId, {}).status, 200);
        // The harness makes the chat service's /devices calls fail, so the device removal cannot
        // succeed.
        QVERIFY(m_h->server.failChatCalls(QStringLiteral("/devices"), 10));
        const auto eventsBefore = m_h->errorEvents().size();
        startShell();
        QTRY_COMPARE(topRoute(), QStringLiteral("/login_page"));
        QTRY_VERIFY(m_h->store.entries().isEmpty());
        QTRY_VERIFY(m_h->errorEvents().size() >= eventsBefore + 2);  // the refusal and the device
        QStringList reported;
        for (const auto &event : m_h->errorEvents())
            reported << QString::fromStdString(event["exception"]["values"][0].value("value", std::string()));
        // The refusal must be reported exactly once; on failure the message lists every reported
        // value.
        QVERIFY2(reported.filter(QStringLiteral("chat error 16")).size() == 1, qPrintable(reported.join(" | ")));
    }

    void recordWithoutFeedTokenEndsTheStoredSignIn() {
        // A record without "fT" cannot be restored. The entry written next must be cleared too,
        // since the test expects the whole store to be empty.
        m_h->storeSignIn(QStringLiteral("carol"), [](nlohmann::ordered_json &record) { record.erase("fT"); });
        QCoro::waitFor(m_h->store.write(QStringLiteral("ALLOW_NOTIFICATION"), QStringLiteral("0")));
        MyAppState *shell = startShell();
        QTRY_COMPARE(topRoute(), QStringLiteral("/login_page"));
        QVERIFY(m_h->store.entries().isEmpty());
        // No feed client is made for a sign-in that was ended.
        QVERIFY(!shell->feedClient());
    }

    // A missing feedFileToken is refilled through the account service and the sign-in continues to
    // the home page.
    void recordWithoutFeedFileTokenIsRefreshedOnce() {
        m_h->storeSignIn(QStringLiteral("dave"), [](nlohmann::ordered_json &record) { record.erase("feedFileToken"); });
        QVERIFY(!storedRecord()->feedFileToken);
        startShell();
        QTRY_COMPARE(topRoute(), QStringLiteral("/home"));
        QVERIFY(storedRecord()->feedFileToken);
        // Exactly one account request, so the refresh is not repeated.
        QCOMPARE(m_h->requestCount(QStringLiteral("POST"), QStringLiteral("/api/v1/user/get")), 1);
    }

    void refreshFailureKeepsTheOldRecordAndIsReported() {
        m_h->storeSignIn(QStringLiteral("erin"), [](nlohmann::ordered_json &record) {
            record.erase("feedFileToken");
            // An unknown session makes the refresh fail. The home page still opens, the record is
            // left unchanged, and the error is reported with the page "feedInit".
            record["token"] = "no-such-session";
        });
        const auto eventsBefore = m_h->errorEvents().size();
        startShell();
        QTRY_COMPARE(topRoute(), QStringLiteral("/home"));
        QVERIFY(!storedRecord()->feedFileToken);
        QTRY_VERIFY(m_h->errorEvents().size() > eventsBefore);
        QCOMPARE(m_h->lastErrorPage(), QStringLiteral("feedInit"));
    }

    // The stored chat token expired: a fresh one comes from the member's account, is kept,
    // and the member is connected without signing in again.
    void expiredChatTokenIsRenewedThroughTheAccount() {
        QString expired;
        m_h->storeSignIn(QStringLiteral("alice"), [&](nlohmann::ordered_json &record) {
            expired = chatToken(record, -60);
            // The record's "cT" field holds the chat token the shell restores.
            record["cT"] = expired.toStdString();
        });
        QVERIFY(!expired.isEmpty());
        MyAppState *shell = startShell();
        QTRY_COMPARE(topRoute(), QStringLiteral("/home"));
        const auto args = shell->navigator()->current()->arguments().value<HomePageArgs>();
        // Renewal goes through the account before the client can connect, so this waits up to 15 s
        // rather than the default timeout.
        QTRY_VERIFY_WITH_TIMEOUT(args.chatClient->isConnected(), 15000);
        const QString fresh = storedChatToken();
        QVERIFY(!fresh.isEmpty() && fresh != expired);
        // The renewed token is written both as STREAM_TOKEN and into the stored record's
        // chatToken.
        QCOMPARE(storedRecord()->chatToken, std::optional<QString>(fresh));
        QCOMPARE(m_h->requestCount(QStringLiteral("POST"), QStringLiteral("/api/v1/user/get")), 1);
    }

    // No fresh token (the account's session is gone too): the sign-in ends, whether the
    // token was refused at start-up or at a reconnect later on; never a loop of retries.
    void expiredChatTokenWithoutTheAccountEndsTheSignIn_data() {
        QTest::addColumn<int>("expiresIn");
        QTest::newRow("at start-up") << -60;
        // Valid for 3 seconds: the token is accepted when the client connects and refused on a
        // later reconnect.
        QTest::newRow("while connected") << 3;
    }
    void expiredChatTokenWithoutTheAccountEndsTheSignIn() {
        QFETCH(int, expiresIn);
        QString userId;
        m_h->storeSignIn(QStringLiteral("bob"), [&](nlohmann::ordered_json &record) {
            userId = QString::number(record["userId"].get<qint64>());
            record["cT"] = chatToken(record, expiresIn).toStdString();
            record["token"] = "no-such-session";
        });
        // Taken before start, so the wait below outlasts the token's actual expiry.
        const qint64 expiresAt = QDateTime::currentSecsSinceEpoch() + expiresIn;
        MyAppState *shell = startShell();
        QTRY_COMPARE(topRoute(), QStringLiteral("/home"));
        if (expiresIn > 0) {
            const auto args = shell->navigator()->current()->arguments().value<HomePageArgs>();
            QTRY_VERIFY_WITH_TIMEOUT(args.chatClient->isConnected(), 15000);
            // The client waits until the token has expired, so the reconnect after the drop
            // presents an expired token.
            QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > expiresAt, 10000);
            // The devserver drops the member's connection with code 4000, which forces a
            // reconnect.
            const QByteArray drop = QByteArray::fromStdString(
                nlohmann::ordered_json{{"user_id", userId.toStdString()}, {"code", 4000}}.dump());
            QCOMPARE(m_h->server.send("POST", QStringLiteral("/_test/chat/drop"), drop).status, 200);
        }
        QTRY_COMPARE_WITH_TIMEOUT(topRoute(), QStringLiteral("/login_page"), 15000);
        QTRY_VERIFY(m_h->store.entries().isEmpty());
        // In both rows there is a single account request: renewal is tried once, then the sign-in
        // ends.
        QCOMPARE(m_h->requestCount(QStringLiteral("POST"), QStringLiteral("/api/v1/user/get")), 1);
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
