// The chat kit against the official stream-chat SDK under Node, against one devserver,
// in one run:
//   (a) connect and query 30 channels with 25 messages and 8 members each;
//   (b) apply 10,000 message.new events to the watched channels;
//   (c) memory held for 50,000 messages in state.
// The events are the same frames for both (the devserver's message as template), fed
// through each client's own socket-frame handling, JSON parsing included.
// Arguments: devserver binary, node binary, sdk_bench.js.

#include "devserver_fixture.h"
#include "sync_wait.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"
#include "chatkit/wire/decoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUuid>

#include <malloc.h>

#include <algorithm>
#include <cstdio>

using namespace chatkit;
using testing::syncWait;
using Json = nlohmann::ordered_json;

namespace {

constexpr int kChannels = 30;
constexpr int kMessagesPerChannel = 25;
constexpr int kRepetitions = 10;
constexpr int kEventFrames = 10000;
constexpr int kMemoryFrames = 50000;

struct Login {
    QString id, token;
};

struct Setup {
    QString suite;
    Login reader;
    Json template_;  // a message as the devserver renders it
};

Login login(DevServerFixture &server, const QString &name) {
    const auto record = server.login(name);
    return {QString::number(record["userId"].get<qint64>()), QString::fromStdString(record["cT"].get<std::string>())};
}

ChatClientOptions options(const DevServerFixture &server) {
    ChatClientOptions o;
    o.baseUrl = QUrl(server.baseUrl());
    o.connectTimeout = o.receiveTimeout = std::chrono::seconds(30);
    o.logLevel = LogLevel::Severe;
    return o;
}

std::unique_ptr<ChatClient> connected(DevServerFixture &server, const Login &who) {
    auto client = std::make_unique<ChatClient>(server.apiKey(), options(server));
    User user;
    user.id = who.id;
    syncWait(client->connectUser(user, who.token));
    return client;
}

// 30 channels of the 8 demo users, 25 messages each (two authors).
Setup prepare(DevServerFixture &server) {
    Setup setup;
    setup.suite = QStringLiteral("bench-%1").arg(QDateTime::currentMSecsSinceEpoch());
    Json members = Json::array();
    for (const DemoUser &u : server.demoUsers())
        members.push_back(login(server, u.username).id.toStdString());
    setup.reader = login(server, QStringLiteral("alice"));
    auto alice = connected(server, setup.reader);
    auto bob = connected(server, login(server, QStringLiteral("bob")));
    for (int c = 0; c < kChannels; ++c) {
        const QString id = QStringLiteral("%1-%2").arg(setup.suite).arg(c);
        const Json data = {{"suite", setup.suite.toStdString()}, {"name", "Bench channel " + std::to_string(c)}, {"members", members}};
        Channel *mine = alice->channel(QStringLiteral("messaging"), id, CustomData(data));
        syncWait(mine->watch());
        Channel *his = bob->channel(QStringLiteral("messaging"), id);
        for (int m = 0; m < kMessagesPerChannel; ++m) {
            Message message;
            message.setText(QStringLiteral("Message %1 of channel %2: a line of ordinary chat text.").arg(m).arg(c));
            syncWait((m % 2 ? his : mine)->sendMessage(message));
        }
    }
    // The devserver's own rendering of a message received from bob.
    const HttpResult answer = server.send(
        "POST",
        QStringLiteral("/channels/messaging/%1-0/query?api_key=%2&user_id=%3").arg(setup.suite, server.apiKey(), setup.reader.id),
        R"({"data":{},"state":true,"messages":{"limit":2}})", "application/json",
        {{"Authorization", setup.reader.token.toUtf8()}, {"stream-auth-type", "jwt"}});
    const Json state = answer.json();
    for (const Json &m : state["messages"])
        if (m["user"]["id"] != setup.reader.id.toStdString())
            setup.template_ = m;
    return setup;
}

// `count` message.new frames, round-robin over the channels, newest last.
void writeFrames(const Setup &setup, const QString &path, int count, const QString &prefix) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const qint64 base = QDateTime::currentMSecsSinceEpoch() + 60000;
    for (int k = 0; k < count; ++k) {
        const QString channelId = QStringLiteral("%1-%2").arg(setup.suite).arg(k % kChannels);
        const std::string cid = "messaging:" + channelId.toStdString();
        const std::string at = QDateTime::fromMSecsSinceEpoch(base + k, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
        Json message = setup.template_;
        message["id"] = (prefix + QUuid::createUuid().toString(QUuid::WithoutBraces)).toStdString();
        message["text"] = "Event message " + std::to_string(k) + ": a line of ordinary chat text.";
        message["html"] = "<p>" + message["text"].get<std::string>() + "</p>\n";
        message["cid"] = cid;
        message["created_at"] = message["updated_at"] = at;
        const Json event = {{"type", "message.new"},   {"cid", cid},
                            {"channel_id", channelId.toStdString()}, {"channel_type", "messaging"},
                            {"channel_member_count", 8}, {"message_id", message["id"]},
                            {"message", message},      {"user", message["user"]},
                            {"watcher_count", 1},      {"total_unread_count", k + 1},
                            {"unread_channels", kChannels}, {"unread_count", k / kChannels + 1},
                            {"created_at", at}};
        file.write(QByteArray::fromStdString(event.dump()));
        file.write("\n");
    }
}

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::unique_ptr<ChatClient> connectAndQuery(DevServerFixture &server, const Setup &setup, QList<Channel *> *channels = nullptr) {
    auto client = connected(server, setup.reader);
    QueryChannelsOptions o;
    o.limit = kChannels;
    o.messageLimit = kMessagesPerChannel;
    o.memberLimit = 8;
    const QList<Channel *> list = syncWait(client->queryChannels(Json{{"suite", setup.suite.toStdString()}}, Json::array(), o));
    if (channels)
        *channels = list;
    return client;
}

int messagesHeld(const QList<Channel *> &channels) {
    int n = 0;
    for (Channel *c : channels)
        n += c->state()->messages().size();
    return n;
}

// Feeds the frames of a file to the client; returns the milliseconds spent in the kit.
double apply(ChatClient &client, const QString &path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QList<QByteArray> frames;
    while (!file.atEnd())
        frames.append(file.readLine().trimmed());
    EventRouter &events = clientContext(client).events;
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &frame : std::as_const(frames))
        events.handleFrame(frame);
    return timer.nsecsElapsed() / 1e6;
}

// The query's answer alone: one plain HTTP client, the same request as the kit's.
QByteArray queryBody(const Setup &setup) {
    const Json body = {{"filter_conditions", {{"suite", setup.suite.toStdString()}}}, {"sort", Json::array()},
                       {"state", true}, {"watch", false}, {"presence", false}, {"limit", kChannels},
                       {"offset", 0}, {"message_limit", kMessagesPerChannel}, {"member_limit", 8}};
    return QByteArray::fromStdString(body.dump());
}

QByteArray fetchAnswer(QNetworkAccessManager &network, const DevServerFixture &server, const Setup &setup, double *ms) {
    QNetworkRequest request(QUrl(QStringLiteral("%1/channels?api_key=%2&user_id=%3").arg(server.baseUrl(), server.apiKey(), setup.reader.id)));
    request.setRawHeader("Authorization", setup.reader.token.toUtf8());
    request.setRawHeader("stream-auth-type", "jwt");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = network.post(request, queryBody(setup));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray answer = reply->readAll();
    *ms = timer.nsecsElapsed() / 1e6;
    reply->deleteLater();
    return answer;
}

// What the kit does with that answer: decode it and build the channels' state.
double processAnswer(const DevServerFixture &server, const Setup &setup, const QByteArray &answer) {
    ChatClient client(server.apiKey(), options(server));
    User me;
    me.id = setup.reader.id;
    client.state()->setCurrentUser(OwnUser(me));
    ClientContext &parts = clientContext(client);
    QElapsedTimer timer;
    timer.start();
    for (const ChannelStateData &data : parts.decoder.channelStates(answer))
        parts.channels.applyChannelState(data, false);
    return timer.nsecsElapsed() / 1e6;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <korvi-devserver> <node> <sdk_bench.js>\n", argv[0]);
        return 2;
    }
    qputenv("KORVI_DEVSERVER", argv[1]);
    DevServerFixture server;
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir dir;
    std::printf("preparing %d channels x %d messages x 8 members...\n", kChannels, kMessagesPerChannel);
    std::fflush(stdout);
    const Setup setup = prepare(server);
    const QString eventFrames = dir.filePath(QStringLiteral("events.jsonl"));
    const QString memoryFrames = dir.filePath(QStringLiteral("memory.jsonl"));
    writeFrames(setup, eventFrames, kEventFrames, {});
    writeFrames(setup, memoryFrames, kMemoryFrames, {});

    // --- the kit ---
    QList<double> kitQuery;
    int kitLoaded = 0;
    for (int i = 0; i < kRepetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        QList<Channel *> channels;
        auto client = connectAndQuery(server, setup, &channels);
        kitQuery.append(timer.nsecsElapsed() / 1e6);
        kitLoaded = messagesHeld(channels);
        syncWait(client->disconnectUser());
    }
    QList<double> kitAnswer, kitProcessing;
    {
        QNetworkAccessManager network;
        for (int i = 0; i < kRepetitions; ++i) {
            double ms = 0;
            const QByteArray answer = fetchAnswer(network, server, setup, &ms);
            kitAnswer.append(ms);
            kitProcessing.append(processAnswer(server, setup, answer));
        }
    }
    double kitEventsMs = 0;
    int kitEventsApplied = 0;
    {
        QList<Channel *> channels;
        auto client = connectAndQuery(server, setup, &channels);
        const int before = messagesHeld(channels);
        kitEventsMs = apply(*client, eventFrames);
        kitEventsApplied = messagesHeld(channels) - before;
        syncWait(client->disconnectUser());
    }
    qint64 kitBytes = 0;
    int kitMemoryMessages = 0;
    {
        QList<Channel *> channels;
        auto client = connectAndQuery(server, setup, &channels);
        const int before = messagesHeld(channels);
        QFile file(memoryFrames);
        file.open(QIODevice::ReadOnly);
        EventRouter &events = clientContext(*client).events;
        malloc_trim(0);
        const size_t m0 = heapInUse();
        while (!file.atEnd())
            events.handleFrame(file.readLine().trimmed());
        const size_t m1 = heapInUse();
        kitBytes = qint64(m1) - qint64(m0);
        kitMemoryMessages = messagesHeld(channels) - before;
        syncWait(client->disconnectUser());
    }

    // --- the SDK ---
    const Json config = {{"baseUrl", server.baseUrl().toStdString()},
                         {"apiKey", server.apiKey().toStdString()},
                         {"user", {{"id", setup.reader.id.toStdString()}, {"token", setup.reader.token.toStdString()}}},
                         {"filter", {{"suite", setup.suite.toStdString()}}},
                         {"repetitions", kRepetitions},
                         {"queryBody", Json::parse(queryBody(setup).toStdString())},
                         {"eventFrames", eventFrames.toStdString()},
                         {"memoryFrames", memoryFrames.toStdString()}};
    QFile configFile(dir.filePath(QStringLiteral("config.json")));
    configFile.open(QIODevice::WriteOnly);
    configFile.write(QByteArray::fromStdString(config.dump()));
    configFile.close();
    QProcess node;
    node.setProgram(QString::fromLocal8Bit(argv[2]));
    node.setArguments({QStringLiteral("--expose-gc"), QString::fromLocal8Bit(argv[3]), configFile.fileName()});
    node.start();
    node.waitForFinished(600000);
    const Json sdk = Json::parse(node.readAllStandardOutput().toStdString(), nullptr, false);
    if (node.exitCode() != 0 || !sdk.is_object()) {
        std::fprintf(stderr, "the SDK run failed:\n%s\n", node.readAllStandardError().constData());
        return 1;
    }
    QList<double> sdkQuery;
    for (const Json &t : sdk["connectQueryMs"])
        sdkQuery.append(t.get<double>());

    const double kitA = median(kitQuery), sdkA = median(sdkQuery);
    const double sdkB = sdk["eventsMs"].get<double>();
    const qint64 sdkBytes = sdk["memoryBytes"].get<qint64>();
    std::printf("\n(a) connect + query %d channels (%d messages, 8 members each), median of %d runs\n", kChannels,
                kMessagesPerChannel, kRepetitions);
    std::printf("    kit %8.1f ms   sdk %8.1f ms   sdk/kit %.2fx   (messages loaded: kit %d, sdk %d)\n", kitA, sdkA,
                sdkA / kitA, kitLoaded, sdk["messagesLoaded"].get<int>());
    QList<double> sdkAnswer, sdkProcessing;
    for (const Json &t : sdk["answerMs"])
        sdkAnswer.append(t.get<double>());
    for (const Json &t : sdk["processingMs"])
        sdkProcessing.append(t.get<double>());
    std::printf("    of which: the service's answer alone %.1f ms (plain HTTP from C++), %.1f ms (fetch from Node);\n"
                "    handling the answer (parse + channel state): kit %.2f ms, sdk %.2f ms, sdk/kit %.1fx\n",
                median(kitAnswer), median(sdkAnswer), median(kitProcessing), median(sdkProcessing),
                median(sdkProcessing) / median(kitProcessing));
    std::printf("(b) apply %d message.new events to %d watched channels\n", kEventFrames, kChannels);
    std::printf("    kit %8.1f ms   sdk %8.1f ms   sdk/kit %.2fx   (applied: kit %d, sdk %d)\n", kitEventsMs, sdkB,
                sdkB / kitEventsMs, kitEventsApplied, sdk["eventsApplied"].get<int>());
    std::printf("(c) memory held for %d messages in state\n", kMemoryFrames);
    std::printf("    kit %8.1f MB   sdk %8.1f MB   kit/sdk %.2f    (%.0f vs %.0f bytes a message; held: kit %d, sdk %d)\n",
                kitBytes / 1048576.0, sdkBytes / 1048576.0, double(kitBytes) / double(sdkBytes),
                double(kitBytes) / kitMemoryMessages, double(sdkBytes) / sdk["memoryMessages"].get<int>(),
                kitMemoryMessages, sdk["memoryMessages"].get<int>());
    return 0;
}
