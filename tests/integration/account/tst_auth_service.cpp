// AuthService against the devserver's account server: every operation, its refusals,
// answers that are not JSON (a broken gateway), a base address whose paths the server
// does not know, and a server that cannot be reached.

#include "account_errors.h"
#include "auth_service.h"
#include "devserver_fixture.h"
#include "user_response.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUrl>

using account::AuthService;
using account::Json;

namespace {

// Wraps a task in a coroutine that stores either its value or its exception, then marks it done
// and stops the loop. If the task finishes without suspending, done is already true when this
// returns, and settle never starts the loop.
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &error, QEventLoop &loop,
                      bool &done) {
    try {
        // The value is moved into the optional only when the await returns normally, so after a
        // thrown error result stays empty and settle takes the error branch instead.
        result = co_await std::move(task);
    } catch (...) {
        // Every exception type is caught here, not only account errors, so that settle can rethrow
        // it on the caller's stack, where the test's own catch clauses see it.
        error = std::current_exception();
    }
    // Set before quitting, so that settle can tell a finished task from a loop that the timer
    // stopped.
    done = true;
    loop.quit();
}

// Runs the event loop until the task is done; gives its result or raises its error.
template <typename T>
T settle(QCoro::Task<T> task) {
    // Local loop: it runs only until this one task ends or the timer fires, and does not return to
    // the test's outer flow before then.
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    capture(std::move(task), result, error, loop, done);
    if (!done) {
        // The timer is tied to the loop, so it dies with it. After 30 seconds the loop quits with
        // done still false, which the next check turns into a runtime_error.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done)
        throw std::runtime_error("the request did not finish in time");
    // The task's own exception goes first, so a refusal surfaces as its account error type, never
    // as an empty result.
    if (error)
        std::rethrow_exception(error);
    // Reached only when done is true and no error was stored, so the optional holds the task's
    // value.
    return std::move(*result);
}

// What an operation ended with: "ok", "[n urls]", or the kind of error raised.
QString outcome(const AuthService &auth, const QString &operation) {
    const QString t = QStringLiteral("token");
    // Only the four account error types are turned into text. Any other exception escapes outcome
    // and fails the calling test instead of becoming a table value.
    try {
        // The three user-answer operations pass their text through readUserResponse, so a refusal
        // in the body becomes a JsonFailure here. The others rely on settle and their typed
        // answers alone.
        if (operation == QLatin1String("login"))
            account::readUserResponse(settle(auth.login(QStringLiteral("alice"), QStringLiteral("pw"))));
        else if (operation == QLatin1String("registerAccount"))
            account::readUserResponse(settle(auth.registerAccount(QStringLiteral("u"), QStringLiteral("e@x.test"),
                                                                  QStringLiteral("Password1!"), {}, {}, {})));
        else if (operation == QLatin1String("getUser"))
            account::readUserResponse(settle(auth.getUser(t)));
        else if (operation == QLatin1String("sendSMS"))
            settle(auth.sendSMS(QStringLiteral("+12135550100")));
        else if (operation == QLatin1String("verifyCode"))
            settle(auth.verifyCode(QStringLiteral("sid"), QStringLiteral("+12135550100"), QStringLiteral("123456")));
        else if (operation == QLatin1String("updatePW"))
            settle(auth.updatePW(t, QStringLiteral("Password1!")));
        else if (operation == QLatin1String("updateUser"))
            settle(auth.updateUser(t, Json{{"username", "x"}}));
        else if (operation == QLatin1String("updateAvatar"))
            settle(auth.updateAvatar(t, QStringLiteral("png"), QStringLiteral("a.png")));
        else if (operation == QLatin1String("getUploadAvatarUrl"))
            return QStringLiteral("[%1 urls]").arg(settle(auth.getUploadAvatarUrl(t, QStringLiteral("png"),
                                                                                  QStringLiteral("a.png"))).size());
        else
            qFatal("unknown operation");
        // Any operation that returned without throwing counts as "ok", whatever success flag its
        // typed answer carries.
        return QStringLiteral("ok");
    } catch (const account::NetworkError &e) {
        // A refused connection gives plain "NetworkError", which the closed-port rows expect. Any
        // other code has its number appended, so a different failure shows up as a mismatch that
        // names the code.
        return e.code() == QNetworkReply::ConnectionRefusedError ? QStringLiteral("NetworkError")
                                                                 : QStringLiteral("NetworkError %1").arg(e.code());
    } catch (const account::NotJsonError &) {
        return QStringLiteral("NotJsonError");
    } catch (const account::DecodeError &) {
        return QStringLiteral("DecodeError");
    } catch (const account::JsonFailure &) {
        return QStringLiteral("JsonFailure");
    }
}

// Reads a string field from a logged request, giving an empty string when the key is missing.
QString text(const Json &object, const char *key) {
    return QString::fromStdString(object.value(key, std::string()));
}

// One entry for each branch of outcome. failures_data builds its rows from this list, so a new
// operation needs both a branch and an entry.
const QStringList kOperations{"login",      "registerAccount", "getUser",      "sendSMS",           "verifyCode",
                              "updatePW",   "updateUser",      "updateAvatar", "getUploadAvatarUrl"};

// A loopback port that nothing listens on.
quint16 closedPort() {
    // Listening on port 0 lets the system choose a free port. Closing the server right away leaves
    // that port with no listener, and 0 is returned if binding fails.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace

// Runs every test against a single devserver started in initTestCase, so accounts and request logs
// carry over between tests unless a test clears them.
class AuthServiceTest : public QObject {
    Q_OBJECT

    DevServerFixture m_server;
    int m_accounts = 0;

    // A new service over the fixture's base address for each call. No state is shared between
    // calls on the client side.
    AuthService auth() const { return AuthService(m_server.baseUrl()); }

    // Registers a fresh account and returns its record; `password` is its password.
    account::User newAccount(const QString &password, QString *username = nullptr) {
        // Pre-increment, so numbering starts at 1 and the phone suffix built below uses the same
        // number as the name.
        const QString name = QStringLiteral("member%1").arg(++m_accounts);
        if (username)
            *username = name;
        // Throws if the server refuses, so a test that needs an account stops at the point where
        // creating it failed.
        return account::readUserResponse(settle(auth().registerAccount(
            name, name + QStringLiteral("@x.test"), password, QStringLiteral("First"), QStringLiteral("Last"),
            QStringLiteral("+1415555%1").arg(m_accounts, 4, 10, QLatin1Char('0')))));
    }

    // The requests that the server received since the last call.
    Json takeRequests() {
        // Reads the log, then clears it. The next call therefore returns only the requests made in
        // between.
        const Json log = m_server.loggedRequests();
        m_server.clearRequestLog();
        return log;
    }

private slots:
    // Starts the server once for the whole class. A failure aborts with the fixture's error text,
    // because no test can run without it.
    void initTestCase() {
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
    }

    // The names are passed as null strings. The test expects the record to come back with an empty
    // first name, not an absent one.
    void registerWithoutNames() {
        // First and last name are optional on the form; an account without them is made.
        const account::User user = account::readUserResponse(settle(auth().registerAccount(
            QStringLiteral("nameless"), QStringLiteral("nameless@x.test"), QStringLiteral("Secret#123"), QString(),
            QString(), QStringLiteral("+14155559999"))));
        QCOMPARE(user.username, std::optional<QString>(QStringLiteral("nameless")));
        QCOMPARE(user.firstname, std::optional<QString>(QString()));
    }

    void loginGivesTheRecordWithAllTokens() {
        const DemoUser alice = m_server.demoUser(QStringLiteral("alice"));
        // Clears what earlier tests logged, so the count below covers only the sign-in.
        takeRequests();
        const account::User user = account::readUserResponse(settle(auth().login(alice.username, alice.password)));
        QCOMPARE(user.username, QStringLiteral("alice"));
        // Each of the four tokens must be present and non-empty.
        for (const auto &token : {user.token, user.chatToken, user.feedToken, user.feedFileToken})
            QVERIFY(token && !token->isEmpty());
        QVERIFY(user.userId.has_value());
        // The stream user id must be the numeric user id written in decimal.
        QCOMPARE(user.streamUserId(), QString::number(*user.userId));
        QVERIFY(!user.deactivateAt);
        // What the secure store keeps reads back as the same record.
        QCOMPARE(account::User::fromJsonString(user.toJsonString()), user);

        // Exactly one request, sent form-encoded to the auth path, shows that sign-in is a single
        // call.
        const Json requests = takeRequests();
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(text(requests[0], "path"), QStringLiteral("/api/v1/user/auth"));
        QCOMPARE(text(requests[0], "content_type"), QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));

        // The sign-in token works for later calls.
        QCOMPARE(account::readUserResponse(settle(auth().getUser(*user.token))), user);
    }

    // Caught as std::exception, because the test checks only the message that failureMessage
    // extracts, not which error type carries it.
    void loginWithAWrongPasswordIsRefused() {
        try {
            account::readUserResponse(settle(auth().login(QStringLiteral("alice"), QStringLiteral("wrong"))));
            QFAIL("expected a refusal");
        } catch (const std::exception &error) {
            QCOMPARE(account::failureMessage(error), QStringLiteral("Invalid username or password"));
        }
    }

    // The values mix &, =, +, %, spaces, an apostrophe and non-ASCII letters. Any slip in form
    // encoding would change them on the server.
    void registeredFieldsSurviveFormEncoding() {
        // Separators, blanks and non-ASCII text in every field must arrive unchanged.
        const QString password = QStringLiteral("P@ss w0rd&=+%é");
        const account::User made = account::readUserResponse(
            settle(auth().registerAccount(QStringLiteral("zoë & co=1+1"), QStringLiteral("zoe+tag@x.test"), password,
                                          QStringLiteral("Zoë 王"), QStringLiteral("O'Brien & Sons"),
                                          QStringLiteral("+14155550199"))));
        QCOMPARE(made.username, QStringLiteral("zoë & co=1+1"));
        QCOMPARE(made.email, QStringLiteral("zoe+tag@x.test"));
        QCOMPARE(made.firstname, QStringLiteral("Zoë 王"));
        QCOMPARE(made.lastname, QStringLiteral("O'Brien & Sons"));
        QCOMPARE(made.phone, QStringLiteral("+14155550199"));
        QVERIFY(made.token && made.chatToken && made.feedToken);

        // Signs in with the e-mail address in place of the user name. The same user id shows both
        // forms reach one account.
        const account::User again = account::readUserResponse(settle(auth().login(QStringLiteral("zoe+tag@x.test"), password)));
        QCOMPARE(again.userId, made.userId);
        QCOMPARE(account::readUserResponse(settle(auth().getUser(*made.token))).firstname, made.firstname);
    }

    void registerRefusalsNameTheField_data() {
        // Each row's list holds the user name, e-mail, password and phone, in that order. They
        // fill registerAccount's arguments, with both names left empty.
        QTest::addColumn<QStringList>("fields");  // username, email, password, phone
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        // Expects "Alice" to collide with the demo user alice, differing only in case.
        QTest::newRow("taken user name") << QStringList{"Alice", "new1@x.test", "Password1!", "+14155550001"}
                                         << "username" << "Username is already taken";
        QTest::newRow("bad e-mail") << QStringList{"newbie", "not-an-email", "Password1!", "+14155550002"} << "email"
                                    << "Email address is not valid";
        QTest::newRow("taken phone") << QStringList{"newbie", "new3@x.test", "Password1!", "+12135550100"} << "phone"
                                     << "Phone number is already registered";
        QTest::newRow("short password") << QStringList{"newbie", "new4@x.test", "short", "+14155550004"} << "password"
                                        << "Password must be at least 8 characters";
    }
    void registerRefusalsNameTheField() {
        QFETCH(QStringList, fields);
        QFETCH(QString, key);
        QFETCH(QString, message);
        // A refusal must arrive as JsonFailure carrying the raw body with success false, the key
        // of the failing field, and the server's message.
        try {
            account::readUserResponse(
                settle(auth().registerAccount(fields[0], fields[1], fields[2], {}, {}, fields[3])));
            QFAIL("expected a refusal");
        } catch (const account::JsonFailure &failure) {
            QVERIFY(failure.body()["success"] == false);
            QCOMPARE(failure.key(), key);
            QCOMPARE(account::failureMessage(failure), message);
        }
    }

    // outcome's getUser sends the literal token "token", which no account holds.
    void getUserWithAnUnknownTokenIsRefused() {
        QCOMPARE(outcome(auth(), QStringLiteral("getUser")), QStringLiteral("JsonFailure"));
    }

    void passwordRecoveryBySms() {
        QString username;
        const account::User user = newAccount(QStringLiteral("Original1!"), &username);
        const account::ForgetPasswordResponse sent = settle(auth().sendSMS(*user.phone));
        QVERIFY(sent.success);
        QVERIFY(!sent.sid.isEmpty());
        // A test-only server path gives back the sid and code that were "sent" to the phone, so
        // the test can answer the check.
        const Json sms = m_server.get(QStringLiteral("/_test/accounts/sms?phone=") +
                                      QString::fromLatin1(QUrl::toPercentEncoding(*user.phone))).json();
        QCOMPARE(text(sms, "sid"), sent.sid);
        const QString code = text(sms, "code");
        // Picks a code that surely differs from the real one: 111111 if the real code is 000000,
        // otherwise 000000.
        const QString wrong = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");

        // A wrong code is an answer with success false and a message, not an exception, and it
        // carries no token.
        const account::VerifyCodeResponse refused = settle(auth().verifyCode(sent.sid, *user.phone, wrong));
        QVERIFY(!refused.success);
        QCOMPARE(refused.message, QStringLiteral("The code is not correct"));
        QVERIFY(!refused.token);

        const account::VerifyCodeResponse verified = settle(auth().verifyCode(sent.sid, *user.phone, code));
        QVERIFY(verified.success);
        QVERIFY(verified.token);

        // The token from the code check works as a grant for one password change.
        const account::UpdatePasswordResponse reset = settle(auth().updatePW(*verified.token, QStringLiteral("Renewed2@")));
        QVERIFY(reset.success);
        // Also shows that the new password is in force while the old one is not.
        QVERIFY(!reset.user);  // a recovery grant is no sign-in
        QCOMPARE(account::readUserResponse(settle(auth().login(username, QStringLiteral("Renewed2@")))).userId,
                 user.userId);
        // outcome's fixed sign-in is refused, showing as JsonFailure.
        QCOMPARE(outcome(AuthService(m_server.baseUrl()), QStringLiteral("login")), QStringLiteral("JsonFailure"));
        // The grant is spent.
        QVERIFY(!settle(auth().updatePW(*verified.token, QStringLiteral("Again3#x"))).success);
    }

    void smsToAnUnknownPhoneIsRefused() {
        // An unknown phone gives a typed answer with success false, not a thrown error.
        const account::ForgetPasswordResponse sent = settle(auth().sendSMS(QStringLiteral("+19999999999")));
        QVERIFY(!sent.success);
        QCOMPARE(sent.message, QStringLiteral("No account uses this phone number"));
    }

    void passwordChangeWithTheSignInToken() {
        QString username;
        const account::User user = newAccount(QStringLiteral("Original1!"), &username);
        // With the sign-in token, a password change returns the user record, unlike the recovery
        // grant above.
        const account::UpdatePasswordResponse changed = settle(auth().updatePW(*user.token, QStringLiteral("Changed1!")));
        QVERIFY(changed.success);
        QVERIFY(changed.user);
        QCOMPARE(changed.user->userId, user.userId);
        // A short password is refused in the answer, with success false and the length message.
        const account::UpdatePasswordResponse tooShort = settle(auth().updatePW(*user.token, QStringLiteral("short")));
        QVERIFY(!tooShort.success);
        QCOMPARE(tooShort.message, QStringLiteral("Password must be at least 8 characters"));
    }

    void updateUserSendsJsonWithTheToken() {
        const account::User user = newAccount(QStringLiteral("Original1!"));
        takeRequests();
        // The fields go out as JSON. The request log below shows the token was added into the same
        // object.
        const account::UpdateUserResponse updated =
            settle(auth().updateUser(*user.token, Json{{"username", "renamed"}, {"email", "renamed@x.test"}}));
        QVERIFY(updated.success);
        QVERIFY(updated.user);
        QCOMPARE(updated.user->username, QStringLiteral("renamed"));
        QCOMPARE(updated.user->email, QStringLiteral("renamed@x.test"));

        const Json requests = takeRequests();
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(text(requests[0], "content_type"), QStringLiteral("application/json"));
        // Comparing the dumps checks the whole object the server received: both fields plus the
        // token.
        QCOMPARE(requests[0]["body"].dump(),
                 Json({{"username", "renamed"}, {"email", "renamed@x.test"}, {"token", user.token->toStdString()}}).dump());

        // bob is a demo user, so renaming to that name is refused with the key of the field.
        const account::UpdateUserResponse taken = settle(auth().updateUser(*user.token, Json{{"username", "bob"}}));
        QVERIFY(!taken.success);
        QCOMPARE(taken.key, QStringLiteral("username"));
        QCOMPARE(taken.message, QStringLiteral("Username is already taken"));
        QVERIFY(!taken.user);
    }

    void deletedAccountSignsInWithDeactivateAt() {
        QString username;
        const account::User user = newAccount(QStringLiteral("Original1!"), &username);
        const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);  // local time, no zone
        // Setting deactivate_at through updateUser deletes the account, and its sign-in token
        // stops working.
        QVERIFY(settle(auth().updateUser(*user.token, Json{{"deactivate_at", now.toStdString()}})).success);

        // The sign-in token is gone with the account.
        QCOMPARE(outcome(AuthService(m_server.baseUrl()), QStringLiteral("getUser")), QStringLiteral("JsonFailure"));
        // The account's own token is now refused with the expired-token message.
        try {
            account::readUserResponse(settle(auth().getUser(*user.token)));
            QFAIL("expected a refusal");
        } catch (const account::JsonFailure &failure) {
            QCOMPARE(failure.message(), QStringLiteral("Invalid or expired token"));
        }
        // Signing in still succeeds, but the record has deactivateAt set and no token.
        const account::User deleted =
            account::readUserResponse(settle(auth().login(username, QStringLiteral("Original1!"))));
        QVERIFY(deleted.deactivateAt);
        // The ISO text must read back unchanged: the time stays local, with no zone added or
        // shifted.
        QCOMPARE(deleted.deactivateAt->toString(Qt::ISODate), now);
        QVERIFY(!deleted.token);
    }

    void avatarUpload() {
        const account::User user = newAccount(QStringLiteral("Original1!"));
        // One upload address, on the devserver itself, so its path can be sent through the
        // fixture.
        const QStringList urls = settle(auth().getUploadAvatarUrl(*user.token, QStringLiteral("png"),
                                                                  QStringLiteral("me.png")));
        QCOMPARE(urls.size(), 1);
        QVERIFY(urls[0].startsWith(m_server.baseUrl()));
        const QString path = urls[0].mid(m_server.baseUrl().size());
        const QByteArray picture("\x89PNG not really", 15);
        // The first PUT to that address is accepted and a second one is refused. The address works
        // only once.
        QCOMPARE(m_server.send("PUT", path, picture, "application/octet-stream").status, 200);
        QCOMPARE(m_server.send("PUT", path, picture, "application/octet-stream").status, 403);  // one use only
        // Once the picture is uploaded under that name, updateAvatar reports true, and the avatar
        // path then serves the same bytes.
        QVERIFY(settle(auth().updateAvatar(*user.token, QStringLiteral("png"), QStringLiteral("me.png"))));
        QCOMPARE(m_server.get(QUrl(urls[0]).path()).body, picture);

        // Nothing uploaded under that name, or a token the server does not know.
        QVERIFY(!settle(auth().updateAvatar(*user.token, QStringLiteral("png"), QStringLiteral("other.png"))));
        // With an unknown token, getUploadAvatarUrl gives an empty list rather than an error.
        QCOMPARE(outcome(auth(), QStringLiteral("getUploadAvatarUrl")), QStringLiteral("[0 urls]"));
    }

    void failures_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected");
        // Each operation gets a garbage-body row and a closed-port row. getUploadAvatarUrl expects
        // "[0 urls]" in both, because it turns these failures into an empty list.
        for (const QString &operation : kOperations) {
            const bool avatarUrls = operation == QLatin1String("getUploadAvatarUrl");
            QTest::addRow("garbage body, %s", qPrintable(operation))
                << "garbage" << operation << (avatarUrls ? "[0 urls]" : "NotJsonError");
            QTest::addRow("closed port, %s", qPrintable(operation))
                << "closed" << operation << (avatarUrls ? "[0 urls]" : "NetworkError");
        }
        // An unknown path is answered 404 with {"success": false, "message": ...}: the status
        // is not examined and the body is read. It is a failure for the body-as-text
        // operations, a refusal for the typed ones, and fails to decode where a required
        // key is missing ("sid").
        const QHash<QString, QString> unknownPath{{"login", "JsonFailure"},
                                                  {"registerAccount", "JsonFailure"},
                                                  {"getUser", "JsonFailure"},
                                                  {"sendSMS", "DecodeError"},
                                                  {"getUploadAvatarUrl", "[0 urls]"}};
        // Operations missing from the table expect "ok": verifyCode, updatePW, updateUser and
        // updateAvatar all accept the 404 body without raising.
        for (const QString &operation : kOperations)
            QTest::addRow("unknown path, %s", qPrintable(operation))
                << "unknown" << operation << unknownPath.value(operation, QStringLiteral("ok"));
    }
    void failures() {
        QFETCH(QString, where);
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        // The garbage path answers with a non-JSON page. The unknown path is a base under which
        // every operation's path is unknown, and the closed port has no listener.
        QString base;
        if (where == QLatin1String("garbage"))
            base = m_server.baseUrl() + QStringLiteral("/_test/accounts/garbage");
        else if (where == QLatin1String("unknown"))
            base = m_server.baseUrl() + QStringLiteral("/api/v1/user/nowhere");
        else
            base = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
        QCOMPARE(outcome(AuthService(base), operation), expected);
    }

    // The task is started, then its service is destroyed before it is awaited. It must still
    // complete with bob's record.
    void requestOutlivesItsService() {
        const DemoUser bob = m_server.demoUser(QStringLiteral("bob"));
        auto service = std::make_unique<AuthService>(m_server.baseUrl());
        QCoro::Task<QString> pending = service->login(bob.username, bob.password);
        service.reset();  // the screen that asked has closed
        QCOMPARE(account::readUserResponse(settle(std::move(pending))).username, QStringLiteral("bob"));
    }

    // login's answer is the body as text. Against the garbage path it is the HTML page itself,
    // unparsed.
    void bodyAsTextIsTheRawAnswer() {
        const QString body = settle(AuthService(m_server.baseUrl() + QStringLiteral("/_test/accounts/garbage"))
                                        .login(QStringLiteral("a"), QStringLiteral("b")));
        QVERIFY(body.startsWith(QLatin1String("<html>")));
    }

    void networkErrorsSayWhatFailed() {
        // The base ends in a slash, yet the error must name the path with a single slash after the
        // method.
        const AuthService unreachable(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
        try {
            settle(unreachable.sendSMS(QStringLiteral("+1")));
            QFAIL("expected a network error");
        } catch (const account::NetworkError &error) {
            const QString what = QString::fromUtf8(error.what());
            QVERIFY2(what.contains(QLatin1String("POST /api/v1/user/forgetpassword")), qPrintable(what));
            // A network error has no server message, so failureMessage gives none.
            QCOMPARE(account::failureMessage(error), std::nullopt);
        }
    }
};

// Runs the tests under a non-GUI application object, which the local event loops in settle need.
QTEST_GUILESS_MAIN(AuthServiceTest)
#include "tst_auth_service.moc"
