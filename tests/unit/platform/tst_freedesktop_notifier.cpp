// The desktop notification client against a stand-in notification server on a private
// session bus: what it sends, replacing per key, markup escaping by capability, and which
// clicks it reports.

#include "freedesktop_notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// One Notify call as the server received it; a default-constructed one, with replaces 0, is what
// callFor returns when no summary matches.
struct NotifyCall {
    uint replaces = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
};

}  // namespace

// Exported under the notification interface with all its slots, so D-Bus calls from the notifier
// land on Notify, GetCapabilities and CloseNotification, which record them.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotificationServer(QDBusConnection bus) : m_bus(std::move(bus)) {}

    QStringList capabilities;
    QList<NotifyCall> calls;
    QList<uint> closed;
    // Ids start after 40: the first new notification gets 41, the next 42.
    uint nextId = 40;

    // Sends a signal from the notification path and interface over the server's own connection, as
    // a real server would broadcast it.
    void emitSignal(const QString &name, const QVariantList &arguments) {
        QDBusMessage message = QDBusMessage::createSignal(kPath, kService, name);
        message.setArguments(arguments);
        m_bus.send(message);
    }

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &, uint replaces, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int) {
        calls << NotifyCall{replaces, icon, summary, body, actions, hints};
        // A non-zero replaces id is echoed back; zero means a new notification and takes the next
        // id.
        return replaces ? replaces : ++nextId;
    }
    void CloseNotification(uint id) { closed << id; }

private:
    QDBusConnection m_bus;
};

class FreedesktopNotifierTest : public QObject {
    Q_OBJECT
    QDBusConnection m_serverBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("server"));
    std::unique_ptr<FakeNotificationServer> m_server;

    NotifyCall callFor(const QString &summary) const {
        for (const NotifyCall &call : m_server->calls)
            if (call.summary == summary)
                return call;
        return {};
    }
    // The object is registered before the service name, so a call that arrives as soon as the name
    // appears finds the object.
    void startServer(const QStringList &capabilities) {
        m_server = std::make_unique<FakeNotificationServer>(m_serverBus);
        m_server->capabilities = capabilities;
        QVERIFY(m_serverBus.registerObject(kPath, m_server.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(m_serverBus.registerService(kService));
    }

private slots:
    // Dropping the service and object after each test leaves the bus without a server, which
    // withoutAServerOneLogLine relies on.
    void cleanup() {
        m_serverBus.unregisterService(kService);
        m_serverBus.unregisterObject(kPath);
        m_server.reset();
    }

    void sendsReplacesAndEscapesByCapability_data() {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        QTest::newRow("plain body") << QStringList{QStringLiteral("body")} << QStringLiteral("Tom & <Jerry>");
        // With body-markup among the capabilities the body goes out escaped: & becomes &amp;, <
        // becomes &lt; and > becomes &gt;.
        QTest::newRow("markup body") << QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
                                     << QStringLiteral("Tom &amp; &lt;Jerry&gt;");
    }

    void sendsReplacesAndEscapesByCapability() {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        startServer(capabilities);
        platform::FreedesktopNotifier notifier(QStringLiteral("Velmora"), QStringLiteral("/tmp/logo.svg"),
                                               QStringLiteral("korvi"));
        // Shown at once: it waits for the server's capabilities, then goes out.
        notifier.show({QStringLiteral("messaging:a"), QStringLiteral("Ann <A&B>"), QStringLiteral("Tom & <Jerry>"), {}});
        QTRY_COMPARE(m_server->calls.size(), 1);
        const NotifyCall first = m_server->calls.first();
        QCOMPARE(first.replaces, 0u);
        QCOMPARE(first.summary, QStringLiteral("Ann <A&B>"));  // the summary is never markup
        QCOMPARE(first.body, body);
        QCOMPARE(first.icon, QStringLiteral("/tmp/logo.svg"));
        QVERIFY(first.actions.contains(QStringLiteral("default")));
        QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("korvi"));

        // The same conversation replaces its notification (even while the server has not
        // yet answered the first); another gets its own.
        notifier.show({QStringLiteral("messaging:a"), QStringLiteral("Ann"), QStringLiteral("2 new messages"), {}});
        notifier.show({QStringLiteral("messaging:b"), QStringLiteral("Bob"), QStringLiteral("hi"), {}});
        QTRY_COMPARE(m_server->calls.size(), 3);
        // The first notification got id 41 from the server, so the update for the same key
        // replaces 41.
        QCOMPARE(callFor(QStringLiteral("Ann")).replaces, 41u);
        QCOMPARE(callFor(QStringLiteral("Bob")).replaces, 0u);

        notifier.closeAll();
        // Two notifications are up, for keys a and b, so closeAll sends two closes.
        QTRY_COMPARE(m_server->closed.size(), 2);
    }

    void closedWhileTheServerAnswersStillCloses() {
        startServer({QStringLiteral("body")});
        platform::FreedesktopNotifier notifier(QStringLiteral("Velmora"), {}, {});
        notifier.show({QStringLiteral("messaging:a"), QStringLiteral("Ann"), QStringLiteral("hi"), {}});
        // The server has given the first notification id 41.
        QTRY_COMPARE(m_server->calls.size(), 1);
        // Closed before the event loop ran: the server's id for it is not known yet.
        notifier.show({QStringLiteral("messaging:b"), QStringLiteral("Bob"), QStringLiteral("hi"), {}});
        notifier.close(QStringLiteral("messaging:b"));
        // The close waits for Bob's id, 42, and is sent once the server's reply arrives.
        QTRY_COMPARE(m_server->closed, QList<uint>{42u});
        notifier.show({QStringLiteral("messaging:c"), QStringLiteral("Cy"), QStringLiteral("hi"), {}});
        notifier.closeAll();
        QTRY_COMPARE(m_server->closed.size(), 3);
        // Compared as a set because the order of the closes is not fixed: 42 was closed above,
        // then 41 and 43 by closeAll.
        QCOMPARE(QSet<uint>(m_server->closed.cbegin(), m_server->closed.cend()), (QSet<uint>{41u, 42u, 43u}));
    }

    void reportsOnlyClicksOnItsOwnNotifications() {
        startServer({QStringLiteral("actions")});
        platform::FreedesktopNotifier notifier(QStringLiteral("Velmora"), {}, {});
        QSignalSpy clicks(&notifier, &platform::DesktopNotifier::activated);
        notifier.show({QStringLiteral("messaging:a"), QStringLiteral("Ann"), QStringLiteral("hi"), {}});
        QTRY_COMPARE(m_server->calls.size(), 1);
        // After one call nextId is 41, the id of our notification.
        const uint ours = m_server->nextId;

        // Another program's notification, and another action of ours, are not clicks.
        m_server->emitSignal(QStringLiteral("ActionInvoked"), {ours + 100, QStringLiteral("default")});
        m_server->emitSignal(QStringLiteral("ActionInvoked"), {ours, QStringLiteral("reply")});
        // The activation token arrives before the click and is passed along with it.
        m_server->emitSignal(QStringLiteral("ActivationToken"), {ours, QStringLiteral("token-1")});
        m_server->emitSignal(QStringLiteral("ActionInvoked"), {ours, QStringLiteral("default")});
        QTRY_COMPARE(clicks.size(), 1);
        // activated carries the notification's key and the token sent for it.
        QCOMPARE(clicks.first(), QVariantList({QStringLiteral("messaging:a"), QStringLiteral("token-1")}));
    }

    void withoutAServerOneLogLine() {
        // Static because the handler is a capture-less lambda, which is what converts to the
        // function pointer QtMessageHandler.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (text.contains(QStringLiteral("desktop notifications are not available")))
                lines << text;
        });
        platform::FreedesktopNotifier notifier(QStringLiteral("Velmora"), {}, {});
        notifier.show({QStringLiteral("messaging:a"), QStringLiteral("Ann"), QStringLiteral("hi"), {}});
        // One matching line is expected for the show that found no server.
        QTRY_COMPARE(lines.size(), 1);
        notifier.close(QStringLiteral("messaging:a"));  // nothing up: nothing to close
        // The previous handler is put back so later output is not filtered.
        qInstallMessageHandler(previous);
    }
};

// Runs without a GUI application.
QTEST_GUILESS_MAIN(FreedesktopNotifierTest)
#include "tst_freedesktop_notifier.moc"
