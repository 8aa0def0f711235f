// The login page against the devserver: refusals, the way to the home page and back, the
// feed profile refreshed at login, and the clients each sign-in leaves behind (none).

#include "harness.h"

#include "app_config.h"
#include "auth_service.h"
#include "home_page_args.h"
#include "login_page_state.h"
#include "navigator.h"
#include "scope.h"
#include "user.h"

#include "chat/korvi_chat_client.h"
#include "chatkit/transport/socket_connection.h"
#include "feed/korvi_feed_client.h"

#include <QCoroTask>
#include <QDateTime>
#include <QTest>

class LoginTest : public QObject {
    Q_OBJECT
    StartedFrame m_f;

    LoginPageState *loginPage() { return m_f.openPage<LoginPageState>(QStringLiteral("/login_page")); }
    void signOut(const HomePageArgs &args) { m_f.signOut(args); }

    QString topRoute() const { return m_f.frame->navigator->current() ? m_f.frame->navigator->current()->name() : QString(); }

private slots:
    void init() {
        QString error;
        QVERIFY2(m_f.start(&error), qPrintable(error));
    }
    void cleanup() { m_f.stop(); }

    void refusedLoginsShowTheReasonInUpperCase_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wrong password") << "alice" << "wrong-password" << "INVALID USERNAME OR PASSWORD";
        QTest::newRow("blanks are sent as typed") << " alice " << "" << "INVALID USERNAME OR PASSWORD";
        QTest::newRow("unknown user") << "nobody" << "whatever1" << "INVALID USERNAME OR PASSWORD";
    }
    void refusedLoginsShowTheReasonInUpperCase() {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        LoginPageState *page = loginPage();
        page->setUsername(username);
        // An empty password here stands for "alice's own password".
        page->setPassword(password.isEmpty() ? m_f.h->server.demoUser(QStringLiteral("alice")).password : password);
        const auto before = m_f.h->errorEvents().size();
        QCoro::waitFor(page->doLogin());
        QCOMPARE(page->errorText(), expected);
        QVERIFY(!page->busy());
        QVERIFY(!m_f.frame->dialogs->progressVisible());
        QCOMPARE(m_f.frame->dialogs->progressShows, 1);
        QVERIFY(!m_f.h->store.entries().contains(QStringLiteral("user")));
        QCOMPARE(topRoute(), QStringLiteral("/login_page"));
        QTRY_VERIFY(m_f.h->errorEvents().size() > before);
        QCOMPARE(m_f.h->lastErrorPage(), QStringLiteral("login"));
    }

    void emptyPasswordSendsNothing() {
        LoginPageState *page = loginPage();
        page->setUsername(QStringLiteral("alice"));
        QCoro::waitFor(page->doLogin());
        QCOMPARE(page->errorText(), QStringLiteral("PLEASE ENTER THE USER TOKEN"));
        QCOMPARE(m_f.h->requestCount(QStringLiteral("POST"), QStringLiteral("/api/v1/user/auth")), 0);
        page->setPassword(QStringLiteral("x"));  // typing clears the error
        QCOMPARE(page->errorText(), QString());
    }

    void unreachableAccountServer() {
        m_f.h->config.accountServer = QStringLiteral("http://127.0.0.1:9");
        LoginPageState *page = loginPage();
        page->setUsername(QStringLiteral("alice"));
        page->setPassword(QStringLiteral("secret-pass"));
        QCoro::waitFor(page->doLogin());
        QCOMPARE(page->errorText(), QStringLiteral("ERROR CONNECTING AUTH SERVER, RETRY"));
    }

    void deletedAccountIsRefused() {
        const auto record = m_f.h->server.login(QStringLiteral("carol"));
        account::AuthService auth(m_f.h->server.baseUrl());
        const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
        QCoro::waitFor(auth.updateUser(QString::fromStdString(record["token"]), {{"deactivate_at", now.toStdString()}}));
        LoginPageState *page = loginPage();
        page->setUsername(QStringLiteral("carol"));
        page->setPassword(m_f.h->server.demoUser(QStringLiteral("carol")).password);
        QCoro::waitFor(page->doLogin());
        QCOMPARE(page->errorText(), QStringLiteral("ACCOUNT HAS BEEN DELETED"));
        QVERIFY(!m_f.h->store.entries().contains(QStringLiteral("user")));
    }

    void loginOpensHomeAndSignOutReturns() {
        LoginPageState *page = loginPage();
        page->setUsername(QStringLiteral("alice"));
        page->setPassword(m_f.h->server.demoUser(QStringLiteral("alice")).password);
        page->login();
        page->login();  // a second press while the first runs sends nothing
        QVERIFY(page->busy());
        QTRY_COMPARE(topRoute(), QStringLiteral("/home"));
        QCOMPARE(m_f.h->requestCount(QStringLiteral("POST"), QStringLiteral("/api/v1/user/auth")), 1);
        QCOMPARE(m_f.frame->navigator->depth(), 1);
        QVERIFY(!m_f.frame->dialogs->progressVisible());

        const auto args = m_f.frame->navigator->current()->arguments().value<HomePageArgs>();
        QVERIFY(args.chatClient);
        QVERIFY(args.feedClient);
        QCOMPARE(args.freshSignUp, std::optional<bool>(false));
        const auto &entries = m_f.h->store.entries();
        QCOMPARE(entries.value(QStringLiteral("STREAM_API_KEY")), m_f.h->config.streamApiKey);
        QCOMPARE(entries.value(QStringLiteral("STREAM_USER_ID")), args.chatClient->currentUserId());
        QVERIFY(!entries.value(QStringLiteral("STREAM_TOKEN")).isEmpty());
        QVERIFY(entries.value(QStringLiteral("user")).contains(QStringLiteral("\"fT\"")));
        QTRY_VERIFY(args.chatClient->isConnected());
        QCOMPARE(QString::fromStdString(args.chatClient->currentUser()->extraData.json().value("username", std::string())),
                 QStringLiteral("alice@demo.korvi.test"));
        QTRY_VERIFY(args.feedClient->currentUser());

        // Signing out from the menu: cancelling changes nothing, confirming ends the sign-in.
        m_f.frame->dialogs->confirmAnswer = false;
        signOut(args);
        QCOMPARE(topRoute(), QStringLiteral("/home"));
        QVERIFY(!m_f.h->store.entries().isEmpty());
        m_f.frame->dialogs->confirmAnswer = true;
        signOut(args);
        QCOMPARE(m_f.frame->dialogs->asked.last(), QStringLiteral("Sign out | Are you sure you want to sign out? | SIGN OUT | CANCEL"));
        QCOMPARE(topRoute(), QStringLiteral("/login_page"));
        QCOMPARE(m_f.frame->navigator->depth(), 1);
        QVERIFY(m_f.h->store.entries().isEmpty());
        QTRY_VERIFY(!args.chatClient);  // disposed and deleted with the home route
    }

    // An existing feed user with an old name gets the chat user's name at login, once the
    // feed client's set-user has answered.
    void loginRefreshesTheFeedProfile() {
        const account::User alice = account::User::fromJson(m_f.h->server.login(QStringLiteral("alice")));
        std::unique_ptr<KorviFeedClient> reader(m_f.h->makeFeedClient(m_f.h->server.apiKey()));
        feedkit::FeedUser feedUser;
        feedUser.id = alice.streamUserId();
        QCoro::waitFor(reader->setUser(feedUser, alice.feedToken.value_or(QString())));
        QCoro::waitFor(reader->updateUser(feedUser.id, {{"full_name", "Old Name"}, {"profile_image", ""}}));
        auto feedName = [&] {
            const feedkit::FeedUser read = QCoro::waitFor(reader->getUser(feedUser.id));
            return QString::fromStdString(read.data.value("full_name", std::string()));
        };
        QCOMPARE(feedName(), QStringLiteral("Old Name"));

        LoginPageState *page = loginPage();
        page->setUsername(QStringLiteral("alice"));
        page->setPassword(m_f.h->server.demoUser(QStringLiteral("alice")).password);
        QCoro::waitFor(page->doLogin());
        QCOMPARE(topRoute(), QStringLiteral("/home"));
        const auto args = m_f.frame->navigator->current()->arguments().value<HomePageArgs>();
        const QString chatName = args.chatClient->currentUser()->displayName();
        QVERIFY(chatName != QStringLiteral("Old Name"));
        QTRY_COMPARE(feedName(), chatName);
    }

    // Twenty sign-ins and sign-outs: no chat or feed client, no socket and no devserver
    // connection outlives its cycle.
    void signInAndOutLeavesNothingBehind() {
        QTRY_COMPARE(KorviChatClient::liveInstances(), 0);  // nothing left from earlier tests
        QTRY_COMPARE(KorviFeedClient::liveInstances(), 0);
        const int chatBefore = 0;
        const int feedBefore = 0;
        const QString password = m_f.h->server.demoUser(QStringLiteral("alice")).password;
        for (int cycle = 0; cycle < 20; ++cycle) {
            LoginPageState *page = loginPage();
            page->setUsername(QStringLiteral("alice"));
            page->setPassword(password);
            QCoro::waitFor(page->doLogin());
            QCOMPARE(topRoute(), QStringLiteral("/home"));
            const auto args = m_f.frame->navigator->current()->arguments().value<HomePageArgs>();
            QTRY_VERIFY(args.chatClient->isConnected());
            const QString userId = args.chatClient->currentUserId();
            QList<QPointer<QObject>> sockets;
            for (QObject *socket : args.chatClient->findChildren<chatkit::SocketConnection *>())
                sockets << socket;
            QCOMPARE(sockets.size(), 1);
            QCOMPARE(m_f.h->chatConnections(userId), 1);
            QCOMPARE(KorviChatClient::liveInstances(), chatBefore + 1);
            QCOMPARE(KorviFeedClient::liveInstances(), feedBefore + 1);

            signOut(args);
            QCOMPARE(topRoute(), QStringLiteral("/login_page"));
            QTRY_VERIFY(!args.chatClient);
            QTRY_VERIFY(!args.feedClient);
            for (const QPointer<QObject> &socket : sockets)
                QVERIFY(!socket);
            QTRY_COMPARE(m_f.h->chatConnections(userId), 0);
            QCOMPARE(KorviChatClient::liveInstances(), chatBefore);
            QCOMPARE(KorviFeedClient::liveInstances(), feedBefore);
        }
    }

    // A login whose chat step fails, and one whose page closes while it runs, leave no
    // client and no connection behind.
    void failedOrAbandonedLoginsLeaveNoClient() {
        QTRY_COMPARE(KorviChatClient::liveInstances(), 0);  // nothing left from earlier tests
        const int before = 0;
        const QString password = m_f.h->server.demoUser(QStringLiteral("bob")).password;
        const QString bobId = account::User::fromJson(m_f.h->server.login(QStringLiteral("bob"))).streamUserId();

        const QString rightKey = m_f.h->config.streamApiKey;
        m_f.h->config.streamApiKey = QStringLiteral("nosuchkey123");
        LoginPageState *refused = loginPage();
        refused->setUsername(QStringLiteral("bob"));
        refused->setPassword(password);
        QCoro::waitFor(refused->doLogin());
        QVERIFY(!refused->errorText().isEmpty());
        QCOMPARE(topRoute(), QStringLiteral("/login_page"));
        QTRY_COMPARE(KorviChatClient::liveInstances(), before);
        m_f.h->config.streamApiKey = rightKey;

        // The page goes away while its client waits for the store; the client still
        // connects afterwards, and is then retired.
        GatedSecureStore store;
        Scope::Services services;
        services.secureStore = &store;
        auto *abandoned = new LoginPageState;
        abandoned->setScope(new Scope(services, m_f.frame->scope, m_f.frame->owner.get()));
        abandoned->setUsername(QStringLiteral("bob"));
        abandoned->setPassword(password);
        store.gated = true;
        abandoned->login();
        QTRY_COMPARE(KorviChatClient::liveInstances(), before + 1);
        delete abandoned;
        emit store.opened();
        QTRY_COMPARE(KorviChatClient::liveInstances(), before);
        QTRY_COMPARE(m_f.h->chatConnections(bobId), 0);
        QCOMPARE(topRoute(), QStringLiteral("/login_page"));
    }
};

QTEST_MAIN(LoginTest)
#include "tst_login.moc"
