// Two account servers in one process (as tests run them) keep their own SMS codes and
// password-reset grants: what one issues, the other has never heard of.

#include "accounts/accounts_module.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using Json = nlohmann::json;

// A complete account server (store, config, hub and HTTP server) wired together through one
// context and listening on a loopback port.
class AccountServer {
public:
    // m_context holds the members declared before it, and m_accounts is declared after it, so this
    // declaration order must be kept.
    AccountServer() : m_context{m_server, m_db, m_config, m_hub, true, QByteArray("test-secret")} {
        QString error;
        // The store must open before the module is built on it; any failure here stops the whole
        // test run.
        if (!m_db.open({}, &error))
            qFatal("cannot open the store: %s", qPrintable(error));
        m_accounts = std::make_unique<dev::AccountsModule>(m_context);
        // Port 0 lets the system choose a free port, so two servers can run side by side. Seeding
        // must produce accounts, because the tests use the first demo phone.
        if (m_accounts->seedDemoAccounts().isEmpty() || !m_server.listenLoopback(0))
            qFatal("cannot start the account server");
    }

    QString url(const QString &path) const { return m_server.baseUrl() + path; }

private:
    dev::DevConfig m_config;
    dev::Database m_db;
    dev::Server m_server;
    dev::Hub m_hub;
    dev::Context m_context;
    std::unique_ptr<dev::AccountsModule> m_accounts;
};

// The first demo account's phone; every server seeds the same demo accounts.
const QString kPhone = QStringLiteral("+12135550100");

class DevserverAccountsTest : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_network;

    // Waits up to 10 s; if there is no answer it only warns and still reads the body. The body is
    // parsed with exceptions off, so a bad body gives a discarded JSON value instead of a throw.
    Json finish(QNetworkReply *reply) {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(10000))
            qWarning("no answer from %s", qPrintable(reply->url().toString()));
        // deleteLater keeps the reply alive long enough for readAll below.
        reply->deleteLater();
        return Json::parse(reply->readAll().toStdString(), nullptr, false);
    }

    // Sends the fields as a URL-encoded form: values are percent-encoded, keys are sent as they
    // are.
    Json postForm(const AccountServer &server, const QString &path, const QList<QPair<QString, QString>> &fields) {
        QByteArrayList form;
        for (const auto &[key, value] : fields)
            form << key.toUtf8() + '=' + QUrl::toPercentEncoding(value);
        QNetworkRequest request(QUrl(server.url(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        return finish(m_network.post(request, form.join('&')));
    }

    // Asks for a code for kPhone; answers the sid and the code the server sent.
    QPair<QString, QString> requestCode(const AccountServer &server) {
        // Starts a password reset for the demo phone; the answer carries the sid that verification
        // needs.
        const Json sent = postForm(server, QStringLiteral("/api/v1/user/forgetpassword"), {{QStringLiteral("phone"), kPhone}});
        const QString sid = QString::fromStdString(sent.value("sid", std::string()));
        // A test-only endpoint returns the code last sent to that phone, so no real SMS is needed.
        const Json issued = finish(m_network.get(QNetworkRequest(QUrl(server.url(QStringLiteral("/_test/accounts/sms?phone=") +
                                                                                  QUrl::toPercentEncoding(kPhone))))));
        return {sid, QString::fromStdString(issued.value("code", std::string()))};
    }

    Json verify(const AccountServer &server, const QPair<QString, QString> &code) {
        return postForm(server, QStringLiteral("/api/v1/user/verifycode"),
                        {{QStringLiteral("sid"), code.first}, {QStringLiteral("phone"), kPhone},
                         {QStringLiteral("code"), code.second}});
    }

private slots:
    void smsCodesBelongToTheirServer_data() {
        QTest::addColumn<bool>("onIssuer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("verified where issued") << true << true;
        QTest::newRow("verified on another server") << false << false;
    }

    void smsCodesBelongToTheirServer() {
        QFETCH(bool, onIssuer);
        QFETCH(bool, accepted);
        // Two fresh servers for each row, so nothing issued in one row carries over to the next.
        AccountServer issuer, other;
        const auto code = requestCode(issuer);
        QVERIFY(!code.first.isEmpty());
        // The issued code must be six characters long.
        QCOMPARE(code.second.size(), 6);
        const Json answer = verify(onIssuer ? issuer : other, code);
        // The fallback for a missing "success" is the opposite of the expected answer, so a reply
        // without the field fails the check.
        QCOMPARE(answer.value("success", !accepted), accepted);
        if (!accepted)
            QCOMPARE(answer.value("message", std::string()), std::string("Verification not found, request a new code"));
    }

    void resetGrantsBelongToTheirServer_data() {
        QTest::addColumn<bool>("onIssuer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("password set where verified") << true << true;
        QTest::newRow("password set on another server") << false << false;
    }

    // Verifying on the issuer gives a reset token. The password change is then sent either to the
    // issuer or to the other server, and only the issuer may accept it.
    void resetGrantsBelongToTheirServer() {
        QFETCH(bool, onIssuer);
        QFETCH(bool, accepted);
        AccountServer issuer, other;
        const Json verified = verify(issuer, requestCode(issuer));
        QVERIFY2(verified.value("success", false), verified.dump().c_str());
        const QString token = QString::fromStdString(verified.value("token", std::string()));
        const Json answer = postForm(onIssuer ? issuer : other, QStringLiteral("/api/v1/user/updatepw"),
                                     {{QStringLiteral("token"), token}, {QStringLiteral("password"), QStringLiteral("a new password")}});
        QCOMPARE(answer.value("success", !accepted), accepted);
    }
};

}  // namespace

QTEST_GUILESS_MAIN(DevserverAccountsTest)
#include "tst_devserver_accounts.moc"
