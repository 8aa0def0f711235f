#include "harness.h"

#include "app_config.h"
#include "auth_service.h"
#include "home_page_args.h"
#include "login_page_state.h"
#include "navigator.h"
#include "scope.h"
#include "user_center_state.h"

#include "chat/korvi_chat_client.h"
#include "feed/korvi_feed_client.h"

#include <QCoroTask>
#include <QDateTime>
#include <QTest>

class LoginTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Harness> m_h;
    std::unique_ptr<TopFrame> m_frame;

    LoginPageState *loginPage() {
        m_frame->navigator->pushNamed(QStringLiteral("/login_page"));
        auto *state = new LoginPageState(m_frame->owner.get());
        state->setRoute(m_frame->navigator->current());
        return state;
    }

    QString topRoute() const { return m_frame->navigator->current() ? m_frame->navigator->current()->name() : QString(); }

private slots:
    void init() {
        m_h = std::make_unique<Harness>();
        QString error;
        QVERIFY2(m_h->start(&error), qPrintable(error));
        m_frame = std::make_unique<TopFrame>(*m_h);
    }
    void cleanup() {
        m_frame.reset();
        m_h.reset();
    }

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
        page->setPassword(password.isEmpty() ? m_h->server.demoUser(QStringLiteral("alice")).password : password);
        const auto before = m_h->errorEvents().size();
        QCoro::waitFor(page->doLogin());
        QCOMPARE(page->errorText(), expected);
        QVERIFY(!page->busy());
        QVERIFY(!m_frame->dialogs->progressVisible());
        QCOMPARE(m_frame->dialogs->progressShows, 1);
        QVERIFY(!m_h->store.entries().contains(QStringLiteral("user")));
        QCOMPARE(topRoute(), QStringLiteral("/login_page"));
        QTRY_VERIFY(m_h->errorEvents().size() > before);
        QCOMPARE(m_h->lastErrorPage(), QStringLiteral("login"));
    }

    void emptyPasswordSendsNothing() {
        LoginPageState *page = loginPage();
        page->setUsername(QStringLiteral("alice"));
        QCoro::waitFor(page->doLogin());
        QCOMPARE(page->errorText(), QStringLiteral("PLEASE ENTER THE USER TOKEN"));
        QCOMPARE(m_h->requestCount(QStringLiteral("POST"), QStringLiteral("/api/v1/user/auth")), 0);
        page->setPassword(QStringLiteral("x"));  // typing clears the error
        QCOMPARE(page->errorText(), QString());
    }

    void unreachableAccountServer() {
        AppConfig config = AppConfig::current();
        config.accountServer = QStringLiteral("http://127.0.0.1:9");
        AppConfig::setCurrent(config);
        LoginPageState *page = loginPage();
        page->setUsername(QStringLiteral("alice"));
        page->setPassword(QStringLiteral("secret-pass"));
        QCoro::waitFor(page->doLogin());
        QCOMPARE(page->errorText(), QStringLiteral("ERROR CONNECTING AUTH SERVER, RETRY"));
    }

    void deletedAccountIsRefused() {
        const auto record = m_h->server.login(QStringLiteral("carol"));
        account::AuthService auth(m_h->server.baseUrl());
        const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
        QCoro::waitFor(auth.updateUser(QString::fromStdString(record["token"]), {{"deactivate_at", now.toStdString()}}));
        LoginPageState *page = loginPage();
        page->setUsername(QStringLiteral("carol"));
        page->setPassword(m_h->server.demoUser(QStringLiteral("carol")).password);
        QCoro::waitFor(page->doLogin());
        QCOMPARE(page->errorText(), QStringLiteral("ACCOUNT HAS BEEN DELETED"));
        QVERIFY(!m_h->store.entries().contains(QStringLiteral("user")));
    }

    void loginOpensHomeAndSignOutReturns() {
        LoginPageState *page = loginPage();
        page->setUsername(QStringLiteral("alice"));
        page->setPassword(m_h->server.demoUser(QStringLiteral("alice")).password);
        page->login();
        page->login();  // a second press while the first runs sends nothing
        QVERIFY(page->busy());
        QTRY_COMPARE(topRoute(), QStringLiteral("/home"));
        QCOMPARE(m_h->requestCount(QStringLiteral("POST"), QStringLiteral("/api/v1/user/auth")), 1);
        QCOMPARE(m_frame->navigator->depth(), 1);
        QVERIFY(!m_frame->dialogs->progressVisible());

        const auto args = m_frame->navigator->current()->arguments().value<HomePageArgs>();
        QVERIFY(args.chatClient);
        QVERIFY(args.feedClient);
        QCOMPARE(args.freshSignUp, std::optional<bool>(false));
        const auto &entries = m_h->store.entries();
        QCOMPARE(entries.value(QStringLiteral("STREAM_API_KEY")), AppConfig::current().streamApiKey);
        QCOMPARE(entries.value(QStringLiteral("STREAM_USER_ID")), args.chatClient->currentUserId());
        QVERIFY(!entries.value(QStringLiteral("STREAM_TOKEN")).isEmpty());
        QVERIFY(entries.value(QStringLiteral("user")).contains(QStringLiteral("\"fT\"")));
        QTRY_VERIFY(args.chatClient->isConnected());
        QCOMPARE(QString::fromStdString(args.chatClient->currentUser()->extraData.json().value("username", std::string())),
                 QStringLiteral("alice@demo.korvi.test"));
        QTRY_VERIFY(args.feedClient->currentUser());

        // Signing out from the menu: cancelling changes nothing, confirming ends the sign-in.
        Scope::Services homeServices;
        homeServices.chatClient = args.chatClient;
        homeServices.feedClient = args.feedClient;
        Scope home(homeServices, m_frame->scope);
        UserCenterState menu;
        menu.setScope(&home);
        m_frame->dialogs->confirmAnswer = false;
        QCoro::waitFor(menu.doSignOut());
        QCOMPARE(topRoute(), QStringLiteral("/home"));
        QVERIFY(!m_h->store.entries().isEmpty());
        m_frame->dialogs->confirmAnswer = true;
        QCoro::waitFor(menu.doSignOut());
        QCOMPARE(m_frame->dialogs->asked.last(), QStringLiteral("Sign out | Are you sure you want to sign out? | SIGN OUT | CANCEL"));
        QCOMPARE(topRoute(), QStringLiteral("/login_page"));
        QCOMPARE(m_frame->navigator->depth(), 1);
        QVERIFY(m_h->store.entries().isEmpty());
        QTRY_VERIFY(!args.chatClient || !args.chatClient->currentUser());
    }

};

QTEST_MAIN(LoginTest)
#include "tst_login.moc"
