// The chat kit against the official stream-chat SDK under Node, against one devserver,
// in one run:
//   (a) connect and query 30 channels with 25 messages and 8 members each;
//   (b) apply 10,000 message.new events to the watched channels;
//   (c) memory held for 50,000 messages in state.
// The events are the same frames for both (the devserver's message as template), fed
// through each client's own socket-frame handling, JSON parsing included. Every figure is
// the min / median / max of repeated runs; the SDK runs in the same invocation, and a
// missing Node or SDK stops the benchmark with an error.
// Arguments: devserver binary, node binary, sdk_bench.js (NODE_PATH names the SDK's folder).

#include "devserver_fixture.h"
#include "run_stats.h"
#include "sync_wait.h"

#include "chatkit/client/channel.h"
#include "chatkit/client/channel_state.h"
#include "chatkit/client/chat_client.h"
#include "chatkit/client/client_context.h"
#include "chatkit/wire/decoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QProcess>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUuid>

#include <malloc.h>

#include <algorithm>
#include <cstdio>

using namespace chatkit;
using bench::RunStats;
using testing::syncWait;
using Json = nlohmann::ordered_json;

namespace {

// These sizes are shared by the seeding, the kit's query limits, the frame files and the SDK's
// config.json, so both clients repeat the same work the same number of times.
constexpr int kChannels = 30;
constexpr int kMessagesPerChannel = 25;
constexpr int kRepetitions = 10;
constexpr int kEventRuns = 5;
constexpr int kMemoryRuns = 3;
// The 10,000 frames go round-robin over 30 channels, so each channel gets 333 or 334.
constexpr int kEventFrames = 10000;
constexpr int kMemoryFrames = 50000;

// A user id, as the decimal text of the devserver's userId, together with the token from its "cT"
// field.
struct Login {
    QString id, token;
};

// The suite tag holds the current milliseconds, so the query filter on "suite" matches only the
// channels seeded in this run.
struct Setup {
    QString suite;
    Login reader;
    Json template_;  // a message as the devserver renders it
};

Login login(DevServerFixture &server, const QString &name) {
    const auto record = server.login(name);
    return {QString::number(record["userId"].get<qint64>()), QString::fromStdString(record["cT"].get<std::string>())};
}

// Sets 30-second connect and receive timeouts and keeps only severe-level logs.
ChatClientOptions options(const DevServerFixture &server) {
    ChatClientOptions o;
    o.baseUrl = QUrl(server.baseUrl());
    o.connectTimeout = o.receiveTimeout = std::chrono::seconds(30);
    o.logLevel = LogLevel::Severe;
    return o;
}

// Blocks until connectUser completes, so the client is returned already connected.
std::unique_ptr<ChatClient> connected(DevServerFixture &server, const Login &who) {
    auto client = std::make_unique<ChatClient>(server.apiKey(), options(server));
    User user;
    user.id = who.id;
    syncWait(client->connectUser(user, who.token));
    return client;
}

// 30 channels of the 8 demo users, 25 messages each (two authors).
Setup prepare(DevServerFixture &server) {
    // Every demo user is a member of every channel. Alice creates and watches each channel with
    // the suite as custom data. The messages alternate by index: even ones come from alice and odd
    // ones from bob, so each channel gets 13 and 12.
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
    // The query asked for the two newest messages, 23 (bob) and 24 (alice). The loop keeps the
    // last one not written by the reader, which is bob's, so the template is a message received
    // from someone else. If none is found, template_ stays null.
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
    // Timestamps start a minute after now and rise by 1 ms per frame. The events are therefore
    // newer than every seeded message and arrive oldest first.
    const qint64 base = QDateTime::currentMSecsSinceEpoch() + 60000;
    for (int k = 0; k < count; ++k) {
        const QString channelId = QStringLiteral("%1-%2").arg(setup.suite).arg(k % kChannels);
        const std::string cid = "messaging:" + channelId.toStdString();
        const std::string at = QDateTime::fromMSecsSinceEpoch(base + k, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
        Json message = setup.template_;
        // A fresh UUID per frame keeps the message ids distinct. Both calls pass an empty prefix.
        message["id"] = (prefix + QUuid::createUuid().toString(QUuid::WithoutBraces)).toStdString();
        message["text"] = "Event message " + std::to_string(k) + ": a line of ordinary chat text.";
        message["html"] = "<p>" + message["text"].get<std::string>() + "</p>\n";
        message["cid"] = cid;
        message["created_at"] = message["updated_at"] = at;
        // Unread counts follow the round-robin order. For example, k = 31 is channel 1's second
        // frame, so unread_count = 31 / 30 + 1 = 2 and total_unread_count = 32.
        const Json event = {{"type", "message.new"},   {"cid", cid},
                            {"channel_id", channelId.toStdString()}, {"channel_type", "messaging"},
                            {"channel_member_count", 8}, {"message_id", message["id"]},
                            {"message", message},      {"user", message["user"]},
                            {"watcher_count", 1},      {"total_unread_count", k + 1},
                            {"unread_channels", kChannels}, {"unread_count", k / kChannels + 1},
                            {"created_at", at}};
        // Writes one JSON object per line; apply, the memory run and the SDK script read the files
        // back line by line.
        file.write(QByteArray::fromStdString(event.dump()));
        file.write("\n");
    }
}

// Uses glibc's mallinfo2: uordblks is the space allocated in the arenas and hblkhd the space in
// mmap'd blocks, so the sum covers both kinds of allocation.
size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Uses the same filter and limits as the SDK's query body (30 channels, 25 messages, 8 members)
// with an empty sort. The channels are handed back only when the caller asks for them.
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

// Sums the messages now in every channel's state. The callers take the difference before and
// after, so the seeded 25 per channel do not count.
int messagesHeld(const QList<Channel *> &channels) {
    int n = 0;
    for (Channel *c : channels)
        n += c->state()->messages().size();
    return n;
}

// Feeds the frames of a file to the client; returns the milliseconds spent in the kit.
double apply(ChatClient &client, const QString &path) {
    // Reads every frame into memory before the timer starts, so file reading is not timed. trimmed
    // drops the newline.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QList<QByteArray> frames;
    while (!file.atEnd())
        frames.append(file.readLine().trimmed());
    // Frames enter through the client's own EventRouter, as socket frames would, so parsing is
    // inside the timed loop.
    EventRouter &events = clientContext(client).events;
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &frame : std::as_const(frames))
        events.handleFrame(frame);
    return timer.nsecsElapsed() / 1e6;
}

// The query's answer alone: one plain HTTP client, the same request as the kit's.
QByteArray queryBody(const Setup &setup) {
    // Mirrors the kit's query with watch and presence off. The same body is passed to the SDK as
    // queryBody, so both sides ask for an identical answer.
    const Json body = {{"filter_conditions", {{"suite", setup.suite.toStdString()}}}, {"sort", Json::array()},
                       {"state", true}, {"watch", false}, {"presence", false}, {"limit", kChannels},
                       {"offset", 0}, {"message_limit", kMessagesPerChannel}, {"member_limit", 8}};
    return QByteArray::fromStdString(body.dump());
}

// The time the service says it spent on an answer: its closing "duration":"<n>ms".
double serviceDuration(const QByteArray &answer) {
    // The subtraction of 1 removes the string literal's terminating NUL, so start lands just past
    // the 12-character key. For example, an answer ending in "duration":"3.52ms"} gives 3.52. If
    // there is no key, the result is 0.
    const qsizetype at = answer.lastIndexOf("\"duration\":\"");
    if (at < 0)
        return 0;
    const qsizetype start = at + qsizetype(sizeof("\"duration\":\"")) - 1;
    return answer.mid(start, answer.indexOf("ms", start) - start).toDouble();
}

// Posts the query and runs a local event loop until the reply finishes. The time, written through
// ms, covers sending, the service's work and reading the whole body.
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
    // A client that is never connected, with the reader set as its current user. Only the decoding
    // and applyChannelState are timed; building the client is not.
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

// A key that is missing or not an array yields an empty list.
QList<double> numbers(const Json &list) {
    QList<double> out;
    if (list.is_array())
        for (const Json &t : list)
            out.append(t.get<double>());
    return out;
}

// The SDK's folder under NODE_PATH, checked before anything runs.
void requirePeer(const QString &node) {
    // Accepts either a program name found on PATH or a direct path to an executable. The SDK
    // counts as present only if stream-chat/package.json exists under NODE_PATH.
    if (QStandardPaths::findExecutable(node).isEmpty() && !QFileInfo(node).isExecutable())
        bench::failPeer(QStringLiteral("no Node at \"%1\"").arg(node));
    const QString modules = qEnvironmentVariable("NODE_PATH");
    if (modules.isEmpty() || !QFileInfo::exists(modules + QStringLiteral("/stream-chat/package.json")))
        bench::failPeer(QStringLiteral("the stream-chat SDK is not under NODE_PATH (\"%1\"); run npm ci in tests/conformance")
                            .arg(modules));
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Expects argv[1] to be the devserver, argv[2] node and argv[3] the SDK script; anything
    // shorter exits with status 2.
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <korvi-devserver> <node> <sdk_bench.js>\n", argv[0]);
        return 2;
    }
    requirePeer(QString::fromLocal8Bit(argv[2]));
    // Sets KORVI_DEVSERVER to the devserver binary before the fixture is created.
    qputenv("KORVI_DEVSERVER", argv[1]);
    DevServerFixture server;
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // This folder holds the frame files and config.json. It lives until main returns, so it
    // outlasts the Node run that reads them.
    QTemporaryDir dir;
    std::printf("preparing %d channels x %d messages x 8 members...\n", kChannels, kMessagesPerChannel);
    std::fflush(stdout);
    const Setup setup = prepare(server);
    // For profilers: KORVI_BENCH_PROFILE=answer handles the query's answer over and over,
    // =service asks the devserver for it over and over, and nothing else runs.
    const QString profile = qEnvironmentVariable("KORVI_BENCH_PROFILE");
    // Fetches the answer once, then repeats 300 times. "service" fetches again each time and
    // records the service's own duration; any other non-empty value re-handles the first answer.
    if (!profile.isEmpty()) {
        QNetworkAccessManager network;
        double ms = 0;
        const QByteArray answer = fetchAnswer(network, server, setup, &ms);
        QList<double> times;
        QList<double> spent;
        for (int i = 0; i < 300; ++i) {
            if (profile == QLatin1String("service")) {
                spent.append(serviceDuration(fetchAnswer(network, server, setup, &ms)));
                times.append(ms);
            } else {
                times.append(processAnswer(server, setup, answer));
            }
        }
        std::printf("%s: %s\n", qPrintable(profile), qPrintable(RunStats::of(times).text("ms")));
        if (!spent.isEmpty())
            std::printf("of which the service's own time: %s\n", qPrintable(RunStats::of(spent).text("ms")));
        return 0;
    }
    const QString eventFrames = dir.filePath(QStringLiteral("events.jsonl"));
    const QString memoryFrames = dir.filePath(QStringLiteral("memory.jsonl"));
    // Both files are written once, and the kit and the SDK read the same files.
    writeFrames(setup, eventFrames, kEventFrames, {});
    writeFrames(setup, memoryFrames, kMemoryFrames, {});

    // --- the kit ---
    QList<double> kitQuery;
    int kitLoaded = 0;
    // Each repetition times connect and query together, on a new client. kitLoaded keeps the last
    // run's count of messages held.
    for (int i = 0; i < kRepetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        QList<Channel *> channels;
        auto client = connectAndQuery(server, setup, &channels);
        kitQuery.append(timer.nsecsElapsed() / 1e6);
        kitLoaded = messagesHeld(channels);
        syncWait(client->disconnectUser());
    }
    // Splits the query into three parts: the HTTP round trip, the service's reported time, and the
    // kit's handling of the same bytes.
    QList<double> kitAnswer, kitProcessing, serviceSpent;
    {
        QNetworkAccessManager network;
        for (int i = 0; i < kRepetitions; ++i) {
            double ms = 0;
            const QByteArray answer = fetchAnswer(network, server, setup, &ms);
            kitAnswer.append(ms);
            serviceSpent.append(serviceDuration(answer));
            kitProcessing.append(processAnswer(server, setup, answer));
        }
    }
    QList<double> kitEvents;
    int kitEventsApplied = 0;
    // Each run uses a newly queried client, so every run applies the same frames to the same
    // starting state. The count applied is the growth in messages held.
    for (int run = 0; run < kEventRuns; ++run) {
        QList<Channel *> channels;
        auto client = connectAndQuery(server, setup, &channels);
        const int before = messagesHeld(channels);
        kitEvents.append(apply(*client, eventFrames));
        kitEventsApplied = messagesHeld(channels) - before;
        syncWait(client->disconnectUser());
    }
    QList<double> kitBytes;
    int kitMemoryMessages = 0;
    for (int run = 0; run < kMemoryRuns; ++run) {
        QList<Channel *> channels;
        auto client = connectAndQuery(server, setup, &channels);
        const int before = messagesHeld(channels);
        QFile file(memoryFrames);
        file.open(QIODevice::ReadOnly);
        EventRouter &events = clientContext(*client).events;
        // Returns freed memory to the system before the baseline. Frames are read one line at a
        // time, so no preloaded frame list sits inside the measured difference. The casts to
        // qint64 let a shrinking heap show as negative.
        malloc_trim(0);
        const size_t m0 = heapInUse();
        while (!file.atEnd())
            events.handleFrame(file.readLine().trimmed());
        const size_t m1 = heapInUse();
        kitBytes.append(double(qint64(m1) - qint64(m0)));
        kitMemoryMessages = messagesHeld(channels) - before;
        syncWait(client->disconnectUser());
    }

    // --- the SDK ---
    const Json config = {{"baseUrl", server.baseUrl().toStdString()},
                         {"apiKey", server.apiKey().toStdString()},
                         {"user", {{"id", setup.reader.id.toStdString()}, {"token", setup.reader.token.toStdString()}}},
                         {"filter", {{"suite", setup.suite.toStdString()}}},
                         {"repetitions", kRepetitions},
                         {"eventRuns", kEventRuns},
                         {"memoryRuns", kMemoryRuns},
                         {"queryBody", Json::parse(queryBody(setup).toStdString())},
                         {"eventFrames", eventFrames.toStdString()},
                         {"memoryFrames", memoryFrames.toStdString()}};
    QFile configFile(dir.filePath(QStringLiteral("config.json")));
    configFile.open(QIODevice::WriteOnly);
    configFile.write(QByteArray::fromStdString(config.dump()));
    configFile.close();
    // Runs Node with --expose-gc, the script and the config path, and waits up to 600000 ms.
    QProcess node;
    node.setProgram(QString::fromLocal8Bit(argv[2]));
    node.setArguments({QStringLiteral("--expose-gc"), QString::fromLocal8Bit(argv[3]), configFile.fileName()});
    node.start();
    node.waitForFinished(600000);
    // Parsing without exceptions turns bad output into a non-object, which is then reported
    // together with Node's stderr.
    const Json sdk = Json::parse(node.readAllStandardOutput().toStdString(), nullptr, false);
    if (node.exitCode() != 0 || !sdk.is_object()) {
        std::fprintf(stderr, "the SDK run failed:\n%s\n", node.readAllStandardError().constData());
        return 1;
    }
    const RunStats kitA = RunStats::of(kitQuery), sdkA = RunStats::of(numbers(sdk["connectQueryMs"]));
    const RunStats kitAnswerMs = RunStats::of(kitAnswer), sdkAnswerMs = RunStats::of(numbers(sdk["answerMs"]));
    const RunStats kitHandling = RunStats::of(kitProcessing), sdkHandling = RunStats::of(numbers(sdk["processingMs"]));
    const RunStats kitB = RunStats::of(kitEvents), sdkB = RunStats::of(numbers(sdk["eventsMs"]));
    const RunStats kitC = RunStats::of(kitBytes), sdkC = RunStats::of(numbers(sdk["memoryBytes"]));
    const int sdkMemoryMessages = sdk["memoryMessages"].get<int>();
    // Divides bytes by 1048576 to print MiB.
    auto mb = [](RunStats s) { return RunStats{s.min / 1048576.0, s.median / 1048576.0, s.max / 1048576.0}; };

    std::printf("\nmin / median / max of each side's runs; ratios compare the medians\n");
    std::printf("(a) connect + query %d channels (%d messages, 8 members each), %d runs\n", kChannels,
                kMessagesPerChannel, kRepetitions);
    // The ratio divides the SDK's median by the kit's, so a value above 1 means the kit was
    // faster.
    std::printf("    kit %s   sdk %s   sdk/kit %.2fx   (messages loaded: kit %d, sdk %d)\n",
                qPrintable(kitA.text("ms", 1)), qPrintable(sdkA.text("ms", 1)), sdkA.median / kitA.median, kitLoaded,
                sdk["messagesLoaded"].get<int>());
    std::printf("    the service's answer alone: %s (plain HTTP from C++), %s (fetch from Node);\n"
                "    the service's own time for it (its \"duration\"): %s\n",
                qPrintable(kitAnswerMs.text("ms")), qPrintable(sdkAnswerMs.text("ms")),
                qPrintable(RunStats::of(serviceSpent).text("ms")));
    std::printf("    handling the answer (parse + channel state):\n"
                "    kit %s   sdk %s   sdk/kit %.2fx (goal >= 4x)\n",
                qPrintable(kitHandling.text("ms")), qPrintable(sdkHandling.text("ms")),
                sdkHandling.median / kitHandling.median);
    std::printf("(b) apply %d message.new events to %d watched channels, %d runs\n", kEventFrames, kChannels, kEventRuns);
    std::printf("    kit %s   sdk %s   sdk/kit %.2fx (goal >= 7x)   (applied: kit %d, sdk %d)\n",
                qPrintable(kitB.text("ms", 1)), qPrintable(sdkB.text("ms", 1)), sdkB.median / kitB.median,
                kitEventsApplied, sdk["eventsApplied"].get<int>());
    std::printf("(c) memory held for %d messages in state, %d runs\n", kMemoryFrames, kMemoryRuns);
    // For memory the ratio is kit over SDK, so a value below 1 means the kit held less. Bytes per
    // message are the median divided by the messages held; for example, 15 MB over 50,000 messages
    // is about 300 bytes.
    std::printf("    kit %s   sdk %s   kit/sdk %.2f (goal <= 0.31)\n"
                "    (%.0f vs %.0f bytes a message; held: kit %d, sdk %d)\n",
                qPrintable(mb(kitC).text("MB", 1)), qPrintable(mb(sdkC).text("MB", 1)), kitC.median / sdkC.median,
                kitC.median / kitMemoryMessages, sdkC.median / sdkMemoryMessages, kitMemoryMessages, sdkMemoryMessages);
    return 0;
}
