// No secret leaves the secure store: a member recovers the password by SMS, signs in,
// chats and signs out with every log category at its most verbose, and neither a password,
// the SMS code nor any token shows up in a log line, an error report (sent or kept), the
// settings file or any file under the program's data and cache folders.

#include "harness.h"

#include "forget_password_page_state.h"
#include "home_page_args.h"
#include "login_page_state.h"
#include "navigator.h"
#include "reset_password_page_state.h"
#include "scope.h"
#include "user.h"
#include "verify_phone_page_state.h"

#include "chat/korvi_chat_client.h"
#include "chatkit/client/channel.h"

#include <QCoroTask>
#include <QDirIterator>
#include <QLoggingCategory>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// kPassword is the account's first password, and kRenewed is the one set through recovery.
const QString kPassword = QStringLiteral("Abcd1!xy");
const QString kRenewed = QStringLiteral("Renewed9#");

// Guards g_lines, since Qt can call the message handler from any thread that logs.
QMutex g_linesLock;
QStringList g_lines;

// Keeps each message as "category: text", with an empty category when none is given. While it is
// installed, messages are collected instead of going to the previous handler.
void keepLine(QtMsgType, const QMessageLogContext &context, const QString &text) {
    const QMutexLocker lock(&g_linesLock);
    g_lines << QString::fromLatin1(context.category ? context.category : "") + QStringLiteral(": ") + text;
}

}  // namespace

// A single test runs over one frame, started in initTestCase and stopped in cleanupTestCase, so
// every log line of the whole run is collected.
class SecretsTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;  // the program's data and cache folders
    StartedFrame m_f;
    // Restored in cleanupTestCase so logging after the test goes back to its earlier handler.
    QtMessageHandler m_previousHandler = nullptr;

    QString topRoute() const {
        // Empty when the navigator has no current route, so a QTRY comparison can keep polling
        // instead of dereferencing null.
        return m_f.frame->navigator->current() ? m_f.frame->navigator->current()->name() : QString();
    }
    QString smsCode(const QString &phone) {
        // The phone is percent-encoded so its "+" is not read as a space. An answer without "code"
        // gives an empty string.
        return QString::fromStdString(
            m_f.h->server.get(QStringLiteral("/_test/accounts/sms?phone=") + QUrl::toPercentEncoding(phone))
                .json()
                .value("code", std::string()));
    }
    // Every file under `dir` with `secret` in it, as "path: secret name".
    static QStringList filesHolding(const QString &dir, const QHash<QString, QString> &secrets) {
        QStringList found;
        QDirIterator files(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            for (auto it = secrets.cbegin(); it != secrets.cend(); ++it)
                if (bytes.contains(it.value().toUtf8()))
                    found << file.fileName() + QStringLiteral(": ") + it.key();
        }
        return found;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        // The XDG variables are set before the frame starts, so on Linux the program's data, cache
        // and config locations fall under m_home, which is scanned at the end.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
            qputenv(name, m_home.filePath(QString::fromLatin1(name)).toLocal8Bit());
        // Turns on debug output for every category, so the most verbose logging is the one
        // searched for secrets.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        // Installed before start so that start-up logging is collected as well.
        m_previousHandler = qInstallMessageHandler(keepLine);
        QString error;
        QVERIFY2(m_f.start(&error), qPrintable(error));
    }
    void cleanupTestCase() {
        m_f.stop();
        qInstallMessageHandler(m_previousHandler);
    }

    void recoverySignInChatAndSignOutLeakNothing() {
        // Maps a readable name to each secret value. The SMS code, the wrong password, alice's
        // password and the four tokens are added as the run learns them.
        QHash<QString, QString> secrets{{QStringLiteral("first password"), kPassword},
                                        {QStringLiteral("new password"), kRenewed}};
        const QString phone = QStringLiteral("+16502530000");
        // The account is made straight on the server, so kPassword never goes through a page
        // before the refused login.
        const HttpResult made = m_f.h->server.postForm(
            QStringLiteral("/api/v1/user/newkorvi"),
            {{QStringLiteral("username"), QStringLiteral("secretive")}, {QStringLiteral("email"), QStringLiteral("secretive@example.org")},
             {QStringLiteral("password"), kPassword}, {QStringLiteral("phone"), phone}});
        QVERIFY2(made.json().value("success", false), made.body.constData());

        // A refused login first: refusals are logged and reported too.
        auto *refused = m_f.openPage<LoginPageState>(QStringLiteral("/login_page"));
        refused->setUsername(QStringLiteral("secretive"));
        refused->setPassword(kPassword + QStringLiteral("x"));
        // The mistyped password counts as a secret too, since a refused attempt must not log what
        // was typed.
        secrets.insert(QStringLiteral("wrong password"), kPassword + QStringLiteral("x"));
        refused->login();
        // login() is not awaited; polling busy waits for the refusal to finish.
        QTRY_VERIFY(!refused->busy());

        // Recovery by SMS.
        auto *forget = m_f.openPage<ForgetPasswordPageState>(QStringLiteral("/forget_password"));
        // Typed as a local number; smsCode asks with the E.164 form kept in phone.
        forget->setPhone(QStringLiteral("650 253 0000"));
        forget->sendCode();
        QTRY_COMPARE(topRoute(), QStringLiteral("/verify_phone"));
        auto *verify = new VerifyPhonePageState(m_f.frame->owner.get());
        verify->setRoute(m_f.frame->navigator->current());
        const QString code = smsCode(phone);
        QVERIFY(!code.isEmpty());
        secrets.insert(QStringLiteral("SMS code"), code);
        verify->setCode(code);
        QCoro::waitFor(verify->doVerify());
        QCOMPARE(topRoute(), QStringLiteral("/reset_password"));
        auto *reset = new ResetPasswordPageState(m_f.frame->owner.get());
        reset->setRoute(m_f.frame->navigator->current());
        reset->setNewPassword(kRenewed);
        reset->setConfirmPassword(kRenewed);
        reset->reset();
        // Up to 15 seconds for the reset to finish and return to the login page.
        QTRY_COMPARE_WITH_TIMEOUT(topRoute(), QStringLiteral("/login_page"), 15000);

        // Sign-in and a message.
        auto *login = new LoginPageState(m_f.frame->owner.get());
        login->setRoute(m_f.frame->navigator->current());
        // A demo member with conversations signs in to chat; the recovered one did above.
        const QString alicePassword = m_f.h->server.demoUser(QStringLiteral("alice")).password;
        secrets.insert(QStringLiteral("alice's password"), alicePassword);
        login->setUsername(QStringLiteral("alice"));
        login->setPassword(alicePassword);
        login->login();
        QTRY_COMPARE_WITH_TIMEOUT(topRoute(), QStringLiteral("/home"), 15000);
        const auto args = m_f.frame->navigator->current()->arguments().value<HomePageArgs>();
        QTRY_VERIFY(args.chatClient && args.chatClient->isConnected());
        const account::User record =
            account::User::fromJsonString(m_f.h->store.entries().value(QStringLiteral("user")));
        const QList<QPair<QString, std::optional<QString>>> tokens{{QStringLiteral("account token"), record.token},
                                                                   {QStringLiteral("chat token"), record.chatToken},
                                                                   {QStringLiteral("feed token"), record.feedToken},
                                                                   {QStringLiteral("feed file token"), record.feedFileToken}};
        for (const auto &[name, token] : tokens) {
            QVERIFY2(token && token->size() >= 8, qPrintable(name));
            secrets.insert(name, *token);
        }
        chatkit::Channel *channel = args.chatClient->channel(QStringLiteral("messaging"), QStringLiteral("general"));
        // The message is sent on a watched channel, and the returned message must have an id, so
        // chat traffic is part of what gets searched.
        QCoro::waitFor(channel->watch());
        chatkit::Message message;
        message.setText(QStringLiteral("nothing secret here"));
        QVERIFY(!QCoro::waitFor(channel->sendMessage(message)).id.isEmpty());

        // Sign-out.
        m_f.frame->dialogs->confirmAnswer = true;
        // With the confirmation answered yes, sign-out returns to the login page, and the chat
        // client object must then be gone.
        m_f.signOut(args);
        QCOMPARE(topRoute(), QStringLiteral("/login_page"));
        QTRY_VERIFY(!args.chatClient);

        QStringList leaks;
        {
            // Locked because other threads may still log while the lines are searched.
            const QMutexLocker lock(&g_linesLock);
            // More than 10 lines shows that the handler and the filter rule took effect.
            QVERIFY(g_lines.size() > 10);  // the run did log
            for (const QString &line : std::as_const(g_lines))
                for (auto it = secrets.cbegin(); it != secrets.cend(); ++it)
                    if (line.contains(it.value()))
                        leaks << QStringLiteral("log line: ") + it.key();
        }
        const nlohmann::ordered_json events = m_f.h->errorEvents();
        QVERIFY(!events.empty());  // the refused login was reported
        // The whole error report JSON is searched as one string, covering both sent and kept
        // events.
        const QString sent = QString::fromStdString(events.dump());
        for (auto it = secrets.cbegin(); it != secrets.cend(); ++it)
            if (sent.contains(it.value()))
                leaks << QStringLiteral("error report: ") + it.key();
        // Both the redirected home folders and the harness's data folder are scanned.
        leaks << filesHolding(m_home.path(), secrets) << filesHolding(m_f.h->dataDir(), secrets);
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(SecretsTest)
#include "tst_secrets.moc"
