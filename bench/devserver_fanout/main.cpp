// Throughput of the devserver's chat service on loopback: one user sends messages over
// REST (a few requests in flight) to a channel that 50 other users watch over WebSocket;
// the clock stops when every watcher has received every message.
//
//   bench_devserver_fanout [--messages N] [--watchers N] [--in-flight N]

#include "devserver_fixture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <cstdio>
#include <memory>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {

// socket is owned here; connectionId is filled from the socket's first frame, and received counts
// the message.new events that follow.
struct Watcher {
    QString id;
    QByteArray token;
    std::unique_ptr<QWebSocket> socket;
    QString connectionId;
    qint64 received = 0;
};

// Prints the message and exits with status 1 at once, with no cleanup.
[[noreturn]] void fail(const QString &message) {
    std::fprintf(stderr, "bench_devserver_fanout: %s\n", qPrintable(message));
    std::exit(1);
}

QString chatPath(const QString &path, const QString &apiKey, const QString &connectionId = {}) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api_key"), apiKey);
    if (!connectionId.isEmpty())
        query.addQueryItem(QStringLiteral("connection_id"), connectionId);
    return path + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
}

// Pumps events in steps of at most 50 ms and checks the clock only between steps, so a timeout can
// be noticed a little late.
void waitUntil(const std::function<bool()> &done, int timeoutMs, const QString &what) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            fail(QStringLiteral("timed out waiting for ") + what);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption messagesOpt(QStringLiteral("messages"), QStringLiteral("Messages to send."), QStringLiteral("N"), QStringLiteral("2000"));
    QCommandLineOption watchersOpt(QStringLiteral("watchers"), QStringLiteral("Watching users."), QStringLiteral("N"), QStringLiteral("50"));
    QCommandLineOption inFlightOpt(QStringLiteral("in-flight"), QStringLiteral("Send requests in flight."), QStringLiteral("N"), QStringLiteral("8"));
    parser.addOptions({messagesOpt, watchersOpt, inFlightOpt});
    parser.addHelpOption();
    parser.process(app);
    const int messages = parser.value(messagesOpt).toInt();
    const int watcherCount = parser.value(watchersOpt).toInt();
    // Clamped to at least one request in flight, so sending always starts.
    const int inFlight = std::max(1, parser.value(inFlightOpt).toInt());
    // A value already set in the environment wins over the built-in path.
    if (qEnvironmentVariableIsEmpty("KORVI_DEVSERVER"))
        qputenv("KORVI_DEVSERVER", KORVI_DEVSERVER_PATH);

    DevServerFixture server;
    QString error;
    if (!server.start(&error))
        fail(error);
    const QString apiKey = server.apiKey();
    const Json alice = server.login(QStringLiteral("alice"));
    const QByteArray senderToken = QByteArray::fromStdString(alice["cT"].get<std::string>());
    const QHash<QByteArray, QByteArray> senderAuth{{"Authorization", senderToken}};

    // Watchers are accounts of their own, members of one channel with the sender.
    std::vector<Watcher> watchers(static_cast<size_t>(watcherCount));
    // The member list starts with the sender's id as a string; each watcher's id is appended in
    // the same form.
    Json members = Json::array({std::to_string(alice["userId"].get<qint64>())});
    for (int i = 0; i < watcherCount; ++i) {
        const QString name = QStringLiteral("watcher%1").arg(i);
        // Each watcher gets its own email and phone number; i = 7 gives phone +12136000007.
        const HttpResult made = server.postForm(QStringLiteral("/api/v1/user/newkorvi"),
            {{QStringLiteral("username"), name}, {QStringLiteral("email"), name + QStringLiteral("@bench.test")},
             {QStringLiteral("phone"), QStringLiteral("+1213600%1").arg(i, 4, 10, QLatin1Char('0'))},
             {QStringLiteral("password"), QStringLiteral("bench-password")},
             {QStringLiteral("firstname"), name}, {QStringLiteral("lastname"), QStringLiteral("Bench")}});
        const Json user = made.json().value("user", Json());
        // A reply without a user object stops the benchmark and shows the server's body.
        if (!user.is_object())
            fail(QStringLiteral("cannot register %1: %2").arg(name, QString::fromUtf8(made.body)));
        watchers[size_t(i)].id = QString::number(user["userId"].get<qint64>());
        watchers[size_t(i)].token = QByteArray::fromStdString(user["cT"].get<std::string>());
        members.push_back(watchers[size_t(i)].id.toStdString());
    }
    const QString cid = QStringLiteral("messaging:bench");
    // The sender's query with a member list creates the channel; anything other than 201 counts as
    // failure.
    const HttpResult created = server.send("POST", chatPath(QStringLiteral("/channels/messaging/bench/query"), apiKey),
                                           QByteArray::fromStdString(Json{{"data", {{"members", members}}}}.dump()),
                                           "application/json", senderAuth);
    if (created.status != 201)
        fail(QStringLiteral("cannot create the channel: ") + QString::fromUtf8(created.body));

    // Connect and watch.
    const QString wsBase = server.baseUrl().replace(QStringLiteral("http://"), QStringLiteral("ws://"));
    for (Watcher &w : watchers) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("api_key"), apiKey);
        query.addQueryItem(QStringLiteral("authorization"), QString::fromLatin1(w.token));
        // The user json is percent-encoded before it is added to the query, the same way it is
        // done in hostile_kinds.
        query.addQueryItem(QStringLiteral("json"), QString::fromLatin1(QUrl::toPercentEncoding(
            QString::fromStdString(Json{{"user_id", w.id.toStdString()}, {"user_details", {{"id", w.id.toStdString()}}}}.dump()))));
        w.socket = std::make_unique<QWebSocket>();
        Watcher *self = &w;
        QObject::connect(w.socket.get(), &QWebSocket::textMessageReceived, [self](const QString &text) {
            // The first frame is taken to be the connection handshake and is only read for its
            // connection_id.
            if (self->connectionId.isEmpty()) {
                self->connectionId = QString::fromStdString(Json::parse(text.toStdString()).value("connection_id", std::string()));
                return;
            }
            // A plain substring test, so it only counts events written in exactly this compact
            // JSON form.
            if (text.contains(QLatin1String("\"type\":\"message.new\"")))
                ++self->received;
        });
        w.socket->open(QUrl(wsBase + QStringLiteral("/connect?") + query.toString(QUrl::FullyEncoded)));
    }
    // Watching cannot start before every socket has its connection_id, because the watch query
    // below needs it.
    waitUntil([&] { return std::all_of(watchers.begin(), watchers.end(), [](const Watcher &w) { return !w.connectionId.isEmpty(); }); },
              30000, QStringLiteral("the watchers to connect"));
    for (Watcher &w : watchers) {
        // Passing connection_id ties this watcher's socket to the channel, so that message.new
        // events reach it.
        const HttpResult watched = server.send("POST", chatPath(QStringLiteral("/channels/messaging/bench/query"), apiKey, w.connectionId),
                                               R"({"watch": true, "state": true, "messages": {"limit": 1}})", "application/json",
                                               {{"Authorization", w.token}});
        if (watched.status != 201)
            fail(QStringLiteral("cannot watch: ") + QString::fromUtf8(watched.body));
    }

    // Send with a few requests in flight; stop when every watcher has every message.
    QNetworkAccessManager network;
    const QUrl sendUrl(server.baseUrl() + chatPath(QStringLiteral("/channels/messaging/bench/message"), apiKey));
    int sent = 0, answered = 0;
    // Each finished reply starts the next send, so `inFlight` requests stay outstanding until
    // `messages` have been sent; after that, calls return at once.
    std::function<void()> sendOne = [&] {
        if (sent >= messages)
            return;
        QNetworkRequest request(sendUrl);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Authorization", senderToken);
        const Json body{{"message", {{"text", "benchmark message " + std::to_string(sent)}}}};
        QNetworkReply *reply = network.post(request, QByteArray::fromStdString(body.dump()));
        ++sent;
        // reply is captured by value and freed with deleteLater once it has been read; any network
        // error stops the whole benchmark.
        QObject::connect(reply, &QNetworkReply::finished, [&, reply] {
            if (reply->error() != QNetworkReply::NoError)
                fail(QStringLiteral("send failed: ") + reply->errorString() + QString::fromUtf8(reply->readAll()));
            ++answered;
            reply->deleteLater();
            sendOne();
        });
    };
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < inFlight; ++i)
        sendOne();
    // For example, 2,000 messages to 50 watchers gives 100,000 expected deliveries.
    const qint64 expected = qint64(messages) * watcherCount;
    waitUntil([&] {
        qint64 total = 0;
        for (const Watcher &w : watchers)
            total += w.received;
        // Waits for both conditions: every send has been answered, and the deliveries have reached
        // the expected total.
        return answered == messages && total >= expected;
    }, 600000, QStringLiteral("all deliveries"));
    // The elapsed time runs until the last delivery, not just the last send answer.
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("devserver chat fan-out: %d messages to %d watchers in %.2f s: %.0f messages/s, %.0f deliveries/s\n",
                messages, watcherCount, seconds, messages / seconds, double(expected) / seconds);
    for (Watcher &w : watchers)
        w.socket->close();
    return 0;
}
