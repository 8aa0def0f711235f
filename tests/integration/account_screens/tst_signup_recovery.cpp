// Sign-up and SMS password recovery against the devserver: the way to the home page, the
// server's refusals under their fields, failures without an answer, a chat service that
// refuses the new member, and recovery from the first SMS to the next login.

#include "harness.h"

#include "forget_password_page_state.h"
#include "home_page_args.h"
#include "login_page_state.h"
#include "navigator.h"
#include "recovery_page_args.h"
#include "reset_password_page_state.h"
#include "scope.h"
#include "signup_page_state.h"
#include "verify_phone_page_state.h"

#include "chat/korvi_chat_client.h"

#include <QCoroTask>
#include <QTest>

namespace {
// Every account here uses this password. It has the special character that invalidFormSendsNothing
// shows the form demands.
const QString kPassword = QStringLiteral("Abcd1!xy");
}

// Each test slot starts its own frame in init and stops it in cleanup, so accounts made by
// registerMember do not carry over.
class SignUpRecoveryTest : public QObject {
    Q_OBJECT
    StartedFrame m_f;

    template <typename State>
    State *open(const QString &routeName, const QVariant &args = {}) {
        return m_f.openPage<State>(routeName, args);
    }
    // The login page is pushed first, so the sign-up page sits on top of it. Both e-mail fields
    // and both password fields match, so the form passes its own checks unless a test changes one.
    SignUpPageState *filledSignUp(const QString &username, const QString &email, const QString &phone) {
        m_f.frame->navigator->pushNamed(QStringLiteral("/login_page"));
        auto *page = open<SignUpPageState>(QStringLiteral("/signup_page"));
        page->setUsername(username);
        page->setFirstname(QStringLiteral("New"));
        page->setLastname(QStringLiteral("Member"));
        page->setPhone(phone);
        page->setEmail(email);
        page->setConfirmEmail(email);
        page->setPassword(kPassword);
        page->setConfirmPassword(kPassword);
        return page;
    }
    QString topRoute() const {
        // Empty when there is no current route, which lets QTRY comparisons poll safely.
        return m_f.frame->navigator->current() ? m_f.frame->navigator->current()->name() : QString();
    }
    // Makes an account with a phone number through the server, as another device would.
    void registerMember(const QString &username, const QString &phone) {
        const HttpResult made = m_f.h->server.postForm(
            QStringLiteral("/api/v1/user/newkorvi"),
            {{QStringLiteral("username"), username}, {QStringLiteral("email"), username + QStringLiteral("@example.org")},
             {QStringLiteral("password"), kPassword}, {QStringLiteral("phone"), phone}});
        QVERIFY2(made.json().value("success", false), made.body.constData());
    }
    QString smsCode(const QString &phone) {
        // The phone is percent-encoded so its "+" survives the query. The result is empty when the
        // answer has no "code".
        return QString::fromStdString(
            m_f.h->server.get(QStringLiteral("/_test/accounts/sms?phone=") + QUrl::toPercentEncoding(phone)).json().value("code", std::string()));
    }

private slots:
    void init() {
        QString error;
        // A frame that fails to start fails the test with the harness's error text.
        QVERIFY2(m_f.start(&error), qPrintable(error));
    }
    void cleanup() { m_f.stop(); }

    // Names and addresses go lower-cased and trimmed, the password trimmed; a member
    // without a phone is no clash with another one.
    void signUpReachesHomeWithoutFeedClient_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("sentPhone");
        // The first row pads and mixes case in the name and e-mail address and leaves the phone
        // empty. The second expects "(650) 253-0000" to be stored as "+16502530000".
        QTest::newRow("no phone") << " NewMember " << "New.Member@Example.ORG " << "" << "";
        QTest::newRow("US phone") << "phoned" << "phoned@example.org" << "(650) 253-0000" << "+16502530000";
    }
    void signUpReachesHomeWithoutFeedClient() {
        QFETCH(QString, username);
        QFETCH(QString, email);
        QFETCH(QString, phone);
        QFETCH(QString, sentPhone);
        // A phoneless account already exists, so a second phoneless member must not be refused as
        // a phone clash.
        registerMember(QStringLiteral("earlier"), QString());  // an account without a phone exists
        SignUpPageState *page = filledSignUp(username, email, phone);
        page->setPassword(QLatin1Char(' ') + kPassword);  // blanks go; checked as sent
        page->setConfirmPassword(QLatin1Char(' ') + kPassword);
        page->signUp();
        page->signUp();  // a second press while the first runs sends nothing
        QTRY_COMPARE_WITH_TIMEOUT(topRoute(), QStringLiteral("/home"), 20000);
        // Two POSTs are the registerMember call and the page's one sign-up, which proves the
        // second press sent nothing.
        QCOMPARE(m_f.h->requestCount(QStringLiteral("POST"), QStringLiteral("/api/v1/user/newkorvi")), 2);
        // Home replaces the whole stack, so the login and sign-up pages are gone.
        QCOMPARE(m_f.frame->navigator->depth(), 1);
        QVERIFY(!m_f.frame->dialogs->progressVisible());
        const auto args = m_f.frame->navigator->current()->arguments().value<HomePageArgs>();
        QVERIFY(args.chatClient);
        // A fresh sign-up reaches home with a chat client but no feed client, and it is marked
        // freshSignUp.
        QVERIFY(!args.feedClient);
        QCOMPARE(args.freshSignUp, std::optional<bool>(true));
        QTRY_VERIFY(args.chatClient->isConnected());
        // The stored chat user id must match the id of the connected client.
        QCOMPARE(m_f.h->store.entries().value(QStringLiteral("STREAM_USER_ID")), args.chatClient->currentUserId());
        // What the server keeps: the trimmed password, the lower-cased trimmed name and
        // address, the phone in E.164 form (none when none was typed).
        const nlohmann::ordered_json login = m_f.h->server.postForm(
            QStringLiteral("/api/v1/user/auth"),
            {{QStringLiteral("username"), username.trimmed().toLower()}, {QStringLiteral("password"), kPassword}}).json();
        // Logging in with the bare kPassword succeeds only if the blank typed before it was
        // trimmed.
        QCOMPARE(login.value("success", false), true);
        const auto &user = login["user"];
        QCOMPARE(QString::fromStdString(user["username"].get<std::string>()), username.trimmed().toLower());
        QCOMPARE(QString::fromStdString(user["email"].get<std::string>()), email.trimmed().toLower());
        // A phone that is not a string compares as empty, matching the row without a phone.
        QCOMPARE(user["phone"].is_string() ? QString::fromStdString(user["phone"].get<std::string>()) : QString(), sentPhone);
    }

    void refusalsShowUnderTheirField_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        // "Alice" collides with the demo user alice only after lower-casing. The phone row reuses
        // the number registered to phoneowner.
        QTest::newRow("taken user name") << "Alice" << "someone@example.org" << "" << "username" << "Username is already taken";
        QTest::newRow("taken e-mail") << "someone" << "alice@demo.korvi.test" << "" << "email" << "Email is already registered";
        QTest::newRow("taken phone") << "someone" << "someone@example.org" << "+16502530000" << "phone" << "Phone number is already registered";
    }
    void refusalsShowUnderTheirField() {
        QFETCH(QString, username);
        QFETCH(QString, email);
        QFETCH(QString, phone);
        QFETCH(QString, field);
        QFETCH(QString, message);
        registerMember(QStringLiteral("phoneowner"), QStringLiteral("+16502530000"));
        SignUpPageState *page = filledSignUp(username, email, phone);
        QCoro::waitFor(page->doSignUp());
        QCOMPARE(topRoute(), QStringLiteral("/signup_page"));
        QVERIFY(!page->busy());
        QVERIFY(!m_f.frame->dialogs->progressVisible());
        // The "password" key reads the second password field, where errors without a field of
        // their own are shown. Only the expected field may hold text.
        const QMap<QString, QString> shown{{QStringLiteral("username"), page->usernameError()},
                                           {QStringLiteral("email"), page->emailError()},
                                           {QStringLiteral("phone"), page->phoneError()},
                                           {QStringLiteral("password"), page->confirmPasswordError()}};
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            QCOMPARE(it.value(), it.key() == field ? message : QString());
        // The refusal is also reported with page "signup". Polling allows for the report arriving
        // later.
        QTRY_COMPARE(m_f.h->lastErrorPage(), QStringLiteral("signup"));
        // A new attempt keeps it; typing in its field clears it.
        QCoro::waitFor(page->doSignUp());
        QCOMPARE(page->fieldErrors().value(field).toString(), message);
        if (field == QLatin1String("username"))
            page->setUsername(QStringLiteral("other"));
        else if (field == QLatin1String("email"))
            page->setConfirmEmail(email + QLatin1Char(' '));  // either e-mail field clears it
        else
            page->setPhone(QString());
        // The field's entry must be removed from fieldErrors, not just emptied.
        QVERIFY(!page->fieldErrors().contains(field));
    }

    void invalidFormSendsNothing() {
        // Four local checks fail at once: the e-mail confirmation differs, "Abcd1xyz" has no
        // special character, "123" is no phone number, and the password confirmation no longer
        // matches. No sign-up POST may leave.
        SignUpPageState *page = filledSignUp(QStringLiteral("someone"), QStringLiteral("someone@example.org"), QString());
        page->setConfirmEmail(QStringLiteral("other@example.org"));
        page->setPassword(QStringLiteral("Abcd1xyz"));
        page->setPhone(QStringLiteral("123"));
        QCoro::waitFor(page->doSignUp());
        QCOMPARE(page->confirmEmailError(), QStringLiteral("Not Match"));
        QCOMPARE(page->passwordError(), QStringLiteral("This field must contain at least 1 special character"));
        QCOMPARE(page->phoneError(), QStringLiteral("Invalid phone number"));
        QCOMPARE(page->confirmPasswordError(), QStringLiteral("Not Match"));
        QCOMPARE(m_f.h->requestCount(QStringLiteral("POST"), QStringLiteral("/api/v1/user/newkorvi")), 0);
    }

    // "GARBAGE" is replaced by the dev server's garbage endpoint, which answers with something
    // that is not a usable account reply. The other row has nobody listening.
    void noUsableAnswerShowsTheConnectionText_data() {
        QTest::addColumn<QString>("server");
        QTest::newRow("nobody listens") << "http://127.0.0.1:9";
        QTest::newRow("HTML from a gateway") << "GARBAGE";
    }
    void noUsableAnswerShowsTheConnectionText() {
        QFETCH(QString, server);
        m_f.h->config.accountServer =
            server == QLatin1String("GARBAGE") ? m_f.h->server.baseUrl() + QStringLiteral("/_test/accounts/garbage") : server;
        SignUpPageState *page = filledSignUp(QStringLiteral("someone"), QStringLiteral("someone@example.org"), QString());
        QCoro::waitFor(page->doSignUp());
        // Both failures show the same text under the second password field and store no "user"
        // entry.
        QCOMPARE(page->confirmPasswordError(), QStringLiteral("Error connecting, retry"));
        QVERIFY(!m_f.h->store.entries().contains(QStringLiteral("user")));
    }

    // The account exists, the chat service refuses the member: the message in upper case
    // under the second password field, and the failed chat client is closed and gone.
    void chatRefusalClosesTheChatClient() {
        // Waits for chat clients from earlier tests to go, so the count checked after the refusal
        // starts from 0.
        QTRY_COMPARE(KorviChatClient::liveInstances(), 0);
        // A wrong chat key lets the account be made but has the chat service refuse the member.
        m_f.h->config.streamApiKey = QStringLiteral("wrongkey0000");
        SignUpPageState *page = filledSignUp(QStringLiteral("chatless"), QStringLiteral("chatless@example.org"), QString());
        QCoro::waitFor(page->doSignUp());
        QCOMPARE(topRoute(), QStringLiteral("/signup_page"));
        QVERIFY(!page->busy());
        QVERIFY(!page->confirmPasswordError().isEmpty());
        // The text must already equal its own upper-case form.
        QCOMPARE(page->confirmPasswordError(), page->confirmPasswordError().toUpper());
        QTRY_COMPARE(KorviChatClient::liveInstances(), 0);
        QTRY_COMPARE(m_f.h->lastErrorPage(), QStringLiteral("signup"));
    }

    // From the login page: SMS, code, new password, back on the login page, which then
    // signs in with the new password.
    void recoveryEndsOnTheLoginPage() {
        const QString phone = QStringLiteral("+16502530000");
        registerMember(QStringLiteral("forgetful"), phone);
        m_f.frame->navigator->pushNamed(QStringLiteral("/login_page"));
        auto *forget = open<ForgetPasswordPageState>(QStringLiteral("/forget_password"));
        forget->setPhone(QStringLiteral("650 253 0000"));
        forget->sendCode();
        forget->sendCode();  // locked while the first runs: one SMS, one valid code
        QTRY_COMPARE(topRoute(), QStringLiteral("/verify_phone"));
        // One forgetpassword POST for two presses.
        QCOMPARE(m_f.h->requestCount(QStringLiteral("POST"), QStringLiteral("/api/v1/user/forgetpassword")), 1);
        QCOMPARE(m_f.frame->navigator->depth(), 2);  // in the place of the first page
        // The next page gets the phone in E.164 form even though it was typed as "650 253 0000".
        QCOMPARE(m_f.frame->navigator->current()->arguments().value<VerifyPhonePageArgs>().phone, phone);

        auto *verify = new VerifyPhonePageState(m_f.frame->owner.get());
        verify->setRoute(m_f.frame->navigator->current());
        // The real code sent to that phone, read from the test endpoint.
        verify->setCode(smsCode(phone));
        QVERIFY(!verify->code().isEmpty());
        QCoro::waitFor(verify->doVerify());
        QCOMPARE(topRoute(), QStringLiteral("/reset_password"));
        QCOMPARE(m_f.frame->navigator->current()->arguments().value<ResetPasswordPageArgs>().returnRoute,
                 QStringLiteral("/login_page"));

        auto *reset = new ResetPasswordPageState(m_f.frame->owner.get());
        reset->setRoute(m_f.frame->navigator->current());
        const QString renewed = QStringLiteral("Renewed9#");
        // Leading blanks are trimmed, which the final login with the bare password confirms.
        reset->setNewPassword(QStringLiteral("  ") + renewed);
        reset->setConfirmPassword(QStringLiteral("  ") + renewed);
        reset->reset();
        QTRY_COMPARE_WITH_TIMEOUT(topRoute(), QStringLiteral("/login_page"), 15000);
        // Only the login page remains, so the forget, verify and reset pages have all left the
        // stack.
        QCOMPARE(m_f.frame->navigator->depth(), 1);
        // The four progress and result snack bars appear in order, with their exact leading
        // blanks. No alert is raised.
        QCOMPARE(m_f.frame->dialogs->snackBars,
                 QStringList({QStringLiteral("  Sending Verification Code..."), QStringLiteral("   Verifing the Code..."),
                              QStringLiteral("  Resetting Password..."), QStringLiteral("  Reset Successfully! ...")}));
        QVERIFY(m_f.frame->dialogs->alerts.isEmpty());

        auto *login = new LoginPageState(m_f.frame->owner.get());
        login->setRoute(m_f.frame->navigator->current());
        login->setUsername(QStringLiteral("forgetful"));
        login->setPassword(renewed);
        QCoro::waitFor(login->doLogin());
        QCOMPARE(topRoute(), QStringLiteral("/home"));
    }

    void refusalsAndFailuresAlert_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("alert");
        // Each row fails at a different step: an unknown phone at sending, a wrong code at
        // verifying, and a garbage answer at sending.
        QTest::newRow("unknown phone") << "sms" << "Info | No account uses this phone number | OK";
        QTest::newRow("wrong code") << "code" << "Info | The code is not correct | OK";
        QTest::newRow("HTML answer") << "garbage" << "Info | Error connecting, retry | OK";
    }
    void refusalsAndFailuresAlert() {
        QFETCH(QString, step);
        QFETCH(QString, alert);
        const QString phone = QStringLiteral("+16502530000");
        registerMember(QStringLiteral("forgetful"), phone);
        if (step == QLatin1String("garbage"))
            m_f.h->config.accountServer = m_f.h->server.baseUrl() + QStringLiteral("/_test/accounts/garbage");
        m_f.frame->navigator->pushNamed(QStringLiteral("/login_page"));
        // The SMS is requested straight from the server. Its sid and the phone open the verify
        // page directly, as if the forget page had done it.
        if (step == QLatin1String("code")) {
            const HttpResult sent = m_f.h->server.postForm(QStringLiteral("/api/v1/user/forgetpassword"),
                                                          {{QStringLiteral("phone"), phone}});
            const QString sid = QString::fromStdString(sent.json().value("sid", std::string()));
            auto *verify = open<VerifyPhonePageState>(QStringLiteral("/verify_phone"),
                                                      QVariant::fromValue(VerifyPhonePageArgs{sid, phone}));
            // The wrong code always differs from the real one: "000000", unless that is the real
            // code, in which case "111111".
            const QString wrong = smsCode(phone) == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
            verify->setCode(wrong);
            QCoro::waitFor(verify->doVerify());
            QCOMPARE(verify->code(), wrong);  // kept for another try
            QVERIFY(!verify->busy());
            QCOMPARE(topRoute(), QStringLiteral("/verify_phone"));
        } else {
            auto *forget = open<ForgetPasswordPageState>(QStringLiteral("/forget_password"));
            // The "sms" row types a number no account has. The garbage row types the registered
            // number, but the account server answers garbage.
            forget->setPhone(step == QLatin1String("sms") ? QStringLiteral("(650) 253-0001") : QStringLiteral("650 253 0000"));
            QCoro::waitFor(forget->doSendCode());
            QVERIFY(!forget->busy());
            QCOMPARE(topRoute(), QStringLiteral("/forget_password"));
        }
        // Exactly one alert, given as title, text and button joined by " | ".
        QCOMPARE(m_f.frame->dialogs->alerts, QStringList{alert});
    }

    void mismatchedPasswordsSendNothing() {
        m_f.frame->navigator->pushNamed(QStringLiteral("/login_page"));
        auto *reset = open<ResetPasswordPageState>(QStringLiteral("/reset_password"),
                                                   QVariant::fromValue(ResetPasswordPageArgs{QStringLiteral("t"), QStringLiteral("/login_page")}));
        reset->setNewPassword(kPassword);
        reset->setConfirmPassword(kPassword + QLatin1Char('x'));
        QCoro::waitFor(reset->doReset());
        QCOMPARE(reset->confirmPasswordError(), QStringLiteral("Not Match"));
        // The mismatch shows under the confirmation field and as one snack bar, and no updatepw
        // POST is made.
        QCOMPARE(m_f.frame->dialogs->snackBars, QStringList{QStringLiteral("  Invalid Password")});
        QCOMPARE(m_f.h->requestCount(QStringLiteral("POST"), QStringLiteral("/api/v1/user/updatepw")), 0);
    }
};

QTEST_MAIN(SignUpRecoveryTest)
#include "tst_signup_recovery.moc"
