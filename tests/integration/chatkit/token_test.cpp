// A chat token that expires while the user is connected: at the next connect the service
// refuses it; the client asks its token provider once for a fresh one and comes back, or
// ends the connection and asks for a sign-in. Never a loop of refused reconnects.

#include "chat_server.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Hands out tokens minted by the test server, `lifetime` seconds long, and counts them.
class MintingProvider : public chatkit::TokenProvider {
public:
    MintingProvider(ChatServer &server, int lifetime) : m_server(server), m_lifetime(lifetime) {}
    QCoro::Task<QString> token(QString userId) override {
        ++calls;
        co_return m_server.mintToken({{"user_id", userId.toStdString()}, {"exp_in", m_lifetime}});
    }
    int calls = 0;

private:
    ChatServer &m_server;
    int m_lifetime;
};

}  // namespace

class TokenTest : public QObject {
    Q_OBJECT

    ChatServer m_server;
    ChatLogin m_alice;

    // A client of alice connected with a token that expires in two seconds, once expired.
    std::unique_ptr<chatkit::ChatClient> connectedWithExpiringToken(std::shared_ptr<chatkit::TokenProvider> provider) {
        chatkit::ChatClientOptions options = m_server.options();
        options.tokenProvider = std::move(provider);
        auto client = std::make_unique<chatkit::ChatClient>(m_server.fixture().apiKey(), options);
        const qint64 expires = QDateTime::currentSecsSinceEpoch() + 2;
        const QString token = m_server.mintToken({{"user_id", m_alice.userId.toStdString()}, {"exp_in", 2}});
        chatkit::User user;
        user.id = m_alice.userId;
        testing::syncWait(client->connectUser(user, token));
        [&] { QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > expires, 5000); }();
        return client;
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        m_alice = m_server.login(QStringLiteral("alice"));
    }

    void freshTokenFromTheProvider() {
        auto provider = std::make_shared<MintingProvider>(m_server, 3600);
        auto client = connectedWithExpiringToken(provider);
        QSignalSpy recovered(client.get(), &chatkit::ChatClient::connectionRecovered);
        QSignalSpy signIn(client.get(), &chatkit::ChatClient::signInRequired);
        QCOMPARE(m_server.drop(m_alice.userId), 1);
        QVERIFY(recovered.wait(15000));
        QCOMPARE(provider->calls, 1);
        QVERIFY(client->isConnected());
        QCOMPARE(signIn.size(), 0);
        // The fresh token serves the REST calls too.
        QVERIFY(!testing::syncWait(client->queryUsers({{"id", m_alice.userId.toStdString()}})).isEmpty());
    }

    // Expired before the first connect: the connect itself renews it and succeeds.
    void firstConnectRenewsAnExpiredToken() {
        auto provider = std::make_shared<MintingProvider>(m_server, 3600);
        chatkit::ChatClientOptions options = m_server.options();
        options.tokenProvider = provider;
        chatkit::ChatClient client(m_server.fixture().apiKey(), options);
        chatkit::User user;
        user.id = m_alice.userId;
        const QString expired = m_server.mintToken({{"user_id", m_alice.userId.toStdString()}, {"exp_in", -60}});
        testing::syncWait(client.connectUser(user, expired));
        QVERIFY(client.isConnected());
        QCOMPARE(provider->calls, 1);
    }

    void signInWhenNoFreshTokenHelps_data() {
        QTest::addColumn<bool>("withProvider");
        QTest::newRow("no provider") << false;
        QTest::newRow("provider's token expired too") << true;
    }
    void signInWhenNoFreshTokenHelps() {
        QFETCH(bool, withProvider);
        auto provider = withProvider ? std::make_shared<MintingProvider>(m_server, -60) : nullptr;
        auto client = connectedWithExpiringToken(provider);
        QSignalSpy signIn(client.get(), &chatkit::ChatClient::signInRequired);
        QCOMPARE(m_server.drop(m_alice.userId), 1);
        QVERIFY(signIn.wait(15000));
        QCOMPARE(signIn.size(), 1);
        QCOMPARE(signIn.first().first().value<chatkit::ChatError>().code(), std::optional<int>(40));
        // Given up for good: nothing is scheduled (a pending reconnect shows as Connecting).
        QCOMPARE(client->connectionState(), chatkit::ChatClient::ConnectionState::Disconnected);
        if (provider)
            QCOMPARE(provider->calls, 1);
    }
};

QTEST_GUILESS_MAIN(TokenTest)
#include "token_test.moc"
