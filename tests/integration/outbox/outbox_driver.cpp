// A small program on the chat kit and its SQLite store, for the outbox's kill tests: it
// signs a user in (the service may be out of reach), queues messages, and waits until the
// outbox is empty. It prints one line per step, so a test knows where it stands when it
// kills it:
//   queued ID       the message is in the store's outbox
//   sent ID         the service accepted it
//   failed ID       the send failed; the outbox keeps it for later
//   delivered       nothing is left in the outbox
//   churn N         N batches written (--churn)
//   outbox IDS...   what the store's outbox holds (--check)
//
//   outbox_driver --base URL --api-key K --user-id U --token T --store DIR --channel ID
//                 [--send N --prefix P] [--churn] [--check]

#include "chatkit/client/channel.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/core/error.h"
#include "chatkit/offline/sqlite_persistence_client.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCoroTimer>

#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

struct DriverSettings {
    QUrl base;
    QString apiKey;
    QString userId;
    QString token;
    QString store;
    QString channelId;
    int send = 0;
    QString prefix;
    bool churn = false;
    bool check = false;
};

void say(const QString &line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

chatkit::Message textMessage(const QString &id, const QString &cid, const QString &text) {
    chatkit::Message m;
    m.id = id;
    m.cid = cid;
    m.setText(text);
    return m;
}

QCoro::Task<int> checkStore(const DriverSettings &s, chatkit::SqlitePersistenceClient &store) {
    co_await store.connect(s.userId);
    const QList<chatkit::Message> waiting = co_await store.outbox();
    QStringList ids;
    for (const chatkit::Message &m : waiting)
        ids.append(m.id);
    say(QStringLiteral("outbox ") + ids.join(QLatin1Char(' ')));
    co_return 0;
}

// Writes outbox changes and channel pages without end, one transaction each, until killed.
QCoro::Task<int> churn(const DriverSettings &s, chatkit::SqlitePersistenceClient &store) {
    co_await store.connect(s.userId);
    const QString cid = QStringLiteral("messaging:") + s.channelId;
    for (int n = 1;; ++n) {
        chatkit::PersistenceBatch batch;
        batch.outboxAdded.append(textMessage(QStringLiteral("churn-%1").arg(n), cid, QStringLiteral("churn")));
        if (n > 1)
            batch.outboxRemoved.append(QStringLiteral("churn-%1").arg(n - 1));
        chatkit::ChannelStateData page;
        page.channel.cid = cid;
        page.channel.type = QStringLiteral("messaging");
        page.channel.id = s.channelId;
        for (int i = 0; i < 50; ++i) {
            chatkit::Message m = textMessage(QStringLiteral("page-%1-%2").arg(n).arg(i), cid, QString(300, QLatin1Char('x')));
            m.createdAt = n * 1000 + i;
            m.status = chatkit::Message::Status::Sent;
            page.messages.append(m);
        }
        batch.channelStates.append(page);
        store.write(std::move(batch));
        co_await store.flushWrites();
        say(QStringLiteral("churn %1").arg(n));
    }
}

QCoro::Task<int> drive(const DriverSettings &s, chatkit::SqlitePersistenceClient &store) {
    chatkit::ChatClientOptions options;
    options.baseUrl = s.base;
    options.connectTimeout = 5s;
    options.receiveTimeout = 5s;
    chatkit::ChatClient client(s.apiKey, options);
    client.setPersistenceClient(&store);
    chatkit::User user;
    user.id = s.userId;
    try {
        co_await client.connectUser(user, s.token);
        say(QStringLiteral("connected"));
    } catch (const chatkit::ChatError &e) {
        say(QStringLiteral("not connected: ") + e.message());  // the client keeps trying
    }
    chatkit::Channel *channel = client.channel(QStringLiteral("messaging"), s.channelId);
    for (int n = 1; n <= s.send; ++n) {
        const QString id = QStringLiteral("%1-%2").arg(s.prefix).arg(n);
        const chatkit::Message message = textMessage(id, QString(), QStringLiteral("message %1").arg(n));
        // The send runs up to its request at once; the outbox row is on disk after flushWrites.
        QCoro::Task<chatkit::Message> sending = channel->sendMessage(message);
        co_await store.flushWrites();
        say(QStringLiteral("queued ") + id);
        try {
            co_await sending;
            say(QStringLiteral("sent ") + id);
        } catch (const chatkit::ChatError &e) {
            say(QStringLiteral("failed ") + id + QStringLiteral(": ") + e.message());
        }
    }
    for (;;) {
        co_await store.flushWrites();
        const QList<chatkit::Message> waiting = co_await store.outbox();
        if (waiting.isEmpty() && client.isConnected())
            break;
        co_await QCoro::sleepFor(100ms);
    }
    say(QStringLiteral("delivered"));
    co_await client.disconnectUser();
    co_return 0;
}

QCoro::Task<> run(DriverSettings s, int &status) {
    chatkit::SqlitePersistenceClient store(s.store);
    try {
        if (s.check)
            status = co_await checkStore(s, store);
        else if (s.churn)
            status = co_await churn(s, store);
        else
            status = co_await drive(s, store);
    } catch (const std::exception &e) {
        say(QStringLiteral("error ") + QString::fromUtf8(e.what()));
        status = 2;
    }
    QCoreApplication::exit(status);
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QStringList valued = {QStringLiteral("base"),  QStringLiteral("api-key"), QStringLiteral("user-id"),
                                QStringLiteral("token"), QStringLiteral("store"),   QStringLiteral("channel"),
                                QStringLiteral("send"),  QStringLiteral("prefix")};
    for (const QString &name : valued)
        parser.addOption(QCommandLineOption(name, name, QStringLiteral("value")));
    parser.addOption(QCommandLineOption(QStringLiteral("churn"), QStringLiteral("churn")));
    parser.addOption(QCommandLineOption(QStringLiteral("check"), QStringLiteral("check")));
    parser.process(app);
    DriverSettings s;
    s.base = QUrl(parser.value(QStringLiteral("base")));
    s.apiKey = parser.value(QStringLiteral("api-key"));
    s.userId = parser.value(QStringLiteral("user-id"));
    s.token = parser.value(QStringLiteral("token"));
    s.store = parser.value(QStringLiteral("store"));
    s.channelId = parser.value(QStringLiteral("channel"));
    s.send = parser.value(QStringLiteral("send")).toInt();
    s.prefix = parser.value(QStringLiteral("prefix"));
    s.churn = parser.isSet(QStringLiteral("churn"));
    s.check = parser.isSet(QStringLiteral("check"));
    int status = 2;
    QCoro::Task<> running = run(s, status);
    const int loop = app.exec();
    return loop == 0 ? status : loop;
}
