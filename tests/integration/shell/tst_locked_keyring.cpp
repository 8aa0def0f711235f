// Signing in while the keyring is locked and its unlock is refused (here: no prompt can
// be shown on this bus): the sign-in goes on in memory and the account server is not
// blamed. Runs in a session bus and keyring of its own (tests/support/with-private-keyring).

#include "harness.h"

#include "fallback_secure_store.h"
#include "keychain_secure_store.h"
#include "login_page_state.h"
#include "navigator.h"
#include "scope.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QSignalSpy>
#include <QTest>

namespace {

// Locks the keyring's login collection, as the desktop does after a while.
QString lockLoginCollection() {
    QDBusInterface service(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"), QDBusConnection::sessionBus());
    const QList<QDBusObjectPath> collections{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))};
    const QDBusMessage reply = service.call(QStringLiteral("Lock"), QVariant::fromValue(collections));
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QString();
}

}  // namespace

class LockedKeyringTest : public QObject {
    Q_OBJECT
    StartedFrame m_f;

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of tests/support/with-private-keyring");
        QString error;
        QVERIFY2(m_f.start(&error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }

    void signInGoesOnInMemory() {
        QObject owner;
        platform::FallbackSecureStore *store =
            QCoro::waitFor(platform::openSecureStore(QStringLiteral("korvi-locked-test"), {}, &owner));
        QVERIFY2(!store->isEphemeral(), "the keyring of this bus should answer");
        QCoro::waitFor(store->write(QStringLiteral("ALLOW_NOTIFICATION"), QStringLiteral("1")));
        const QString lockError = lockLoginCollection();
        QVERIFY2(lockError.isEmpty(), qPrintable(lockError));
        QSignalSpy fellBack(store, &platform::FallbackSecureStore::ephemeralChanged);

        Scope::Services services;
        services.secureStore = store;
        Scope *scope = new Scope(services, m_f.frame->scope, m_f.frame->owner.get());
        m_f.frame->navigator->pushNamed(QStringLiteral("/login_page"));
        LoginPageState page;
        page.setScope(scope);
        page.setUsername(QStringLiteral("alice"));
        page.setPassword(m_f.h->server.demoUser(QStringLiteral("alice")).password);
        const auto eventsBefore = m_f.h->errorEvents().size();
        QCoro::waitFor(page.doLogin());

        QCOMPARE(page.errorText(), QString());
        QCOMPARE(m_f.frame->navigator->current()->name(), QStringLiteral("/home"));
        QVERIFY(store->isEphemeral());
        QCOMPARE(fellBack.count(), 1);
        QVERIFY(QCoro::waitFor(store->read(QStringLiteral("user"))).value_or(QString()).contains(QStringLiteral("\"fT\"")));
        QTRY_VERIFY(QCoro::waitFor(store->read(QStringLiteral("STREAM_TOKEN"))).has_value());
        QCOMPARE(m_f.h->errorEvents().size(), eventsBefore);  // a keyring failure is no error of the login
    }
};

QTEST_MAIN(LockedKeyringTest)
#include "tst_locked_keyring.moc"
