// Hostile input to the devserver on loopback, one kind after another, each bounded in time
// and count, while a normal client keeps chatting (REST sends, WebSocket events). Prints per
// kind the attempts and what they got back, the normal client's answers and longest wait,
// and the devserver's memory; fails when the normal client went unanswered, the memory
// grew past its bound or the devserver died.
//
//   bench_hostile [--seconds 60] [--connections 5000] [--slow-clients 200] [--seed 1]
//                 [--kinds "slow clients,idle connections"] [--strict]

#include "hostile_kinds.h"
#include "normal_client.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryFile>

#include <cstdio>

using Json = nlohmann::ordered_json;

namespace {

// Defaults of the devserver, for runs that leave them alone.
constexpr qint64 kDefaultMaxBodyBytes = 104LL * 1024 * 1024;
constexpr int kDefaultRequestTimeoutMs = 10000;
constexpr qint64 kDefaultWebSocketLimit = 1024 * 1024;

// "VmRSS" or "VmHWM" of a process, in KiB; 0 when it cannot be read.
qint64 memoryKiB(qint64 pid, const QByteArray &field) {
    // The memory comes from the Linux /proc status file; where it cannot be opened, as after the
    // devserver exits, the reading is 0.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    return 0;
}

// QMap walks its keys in order, so the outcomes print sorted by name, as "3 × 413, 12 × no answer
// in time".
QString describe(const QMap<QString, int> &outcomes) {
    QStringList parts;
    for (auto it = outcomes.begin(); it != outcomes.end(); ++it)
        parts << QStringLiteral("%1 × %2").arg(it.value()).arg(it.key());
    return parts.join(QStringLiteral(", "));
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Hostile input to the devserver while a normal client chats"));
    const QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("Seconds per kind."), QStringLiteral("N"), QStringLiteral("60"));
    const QCommandLineOption countOpt(QStringLiteral("count"), QStringLiteral("Most attempts per kind."), QStringLiteral("N"), QStringLiteral("100000"));
    const QCommandLineOption connectionsOpt(QStringLiteral("connections"), QStringLiteral("Idle connections held at once."), QStringLiteral("N"), QStringLiteral("5000"));
    const QCommandLineOption slowOpt(QStringLiteral("slow-clients"), QStringLiteral("Clients sending a byte a second, at once."), QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption kindsOpt(QStringLiteral("kinds"), QStringLiteral("Only these kinds (comma-separated names)."), QStringLiteral("LIST"));
    const QCommandLineOption requestTimeoutOpt(QStringLiteral("request-timeout-ms"), QStringLiteral("Sets the devserver's request time limit."), QStringLiteral("MS"));
    const QCommandLineOption idleTimeoutOpt(QStringLiteral("idle-timeout-ms"), QStringLiteral("Sets the devserver's idle connection limit."), QStringLiteral("MS"));
    const QCommandLineOption intervalOpt(QStringLiteral("interval-ms"), QStringLiteral("The normal client's pause between messages."), QStringLiteral("MS"), QStringLiteral("100"));
    const QCommandLineOption maxWaitOpt(QStringLiteral("max-wait-ms"), QStringLiteral("Longest the normal client may wait for an answer."), QStringLiteral("MS"), QStringLiteral("3000"));
    const QCommandLineOption maxRssOpt(QStringLiteral("max-rss-mb"), QStringLiteral("Bound on the devserver's peak memory."), QStringLiteral("MB"), QStringLiteral("512"));
    const QCommandLineOption strictOpt(QStringLiteral("strict"), QStringLiteral("Also fail when an attempt got no proper refusal."));
    parser.addOptions({secondsOpt, countOpt, connectionsOpt, slowOpt, seedOpt, kindsOpt, requestTimeoutOpt, idleTimeoutOpt, intervalOpt,
                       maxWaitOpt, maxRssOpt, strictOpt});
    parser.addHelpOption();
    parser.process(app);
    // A devserver path already set in the environment wins over the one built in.
    if (qEnvironmentVariableIsEmpty("KORVI_DEVSERVER"))
        qputenv("KORVI_DEVSERVER", KORVI_DEVSERVER_PATH);

    // Only what was asked is set, so that the run works against any devserver build.
    Json http = Json::object();
    if (parser.isSet(requestTimeoutOpt))
        http["request_timeout_ms"] = parser.value(requestTimeoutOpt).toLongLong();
    if (parser.isSet(idleTimeoutOpt))
        http["idle_timeout_ms"] = parser.value(idleTimeoutOpt).toLongLong();
    QStringList args{QStringLiteral("--seed"), QStringLiteral("demo")};
    // The file lives until main returns, so it stays on disk while the devserver runs and is
    // removed afterwards.
    QTemporaryFile config;
    if (!http.empty()) {
        if (!config.open())
            return 2;
        // The flush puts the bytes on disk before the devserver reads the file by name; with
        // --request-timeout-ms 2000 alone it holds {"http":{"request_timeout_ms":2000}}.
        config.write(QByteArray::fromStdString(Json{{"http", http}}.dump()));
        config.flush();
        args << QStringLiteral("--config") << config.fileName();
    }
    DevServerFixture server(args);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "bench_hostile: %s\n", qPrintable(error));
        // Setup problems exit with 2, a failed check with 1, and a passing run with 0.
        return 2;
    }
    const qint64 pid = server.processId();

    const int maxWaitMs = parser.value(maxWaitOpt).toInt();
    NormalClient normal(server, parser.value(intervalOpt).toInt(), maxWaitMs);
    if (!normal.setUp(&error)) {
        std::fprintf(stderr, "bench_hostile: %s\n", qPrintable(error));
        return 2;
    }
    // The hostile kinds act as bob, while the normal client signs in as alice.
    const Json bob = server.login(QStringLiteral("bob"));
    Target target;
    target.port = quint16(QUrl(server.baseUrl()).port());
    target.apiKey = server.apiKey();
    target.userId = QString::number(bob["userId"].get<qint64>());
    target.token = QString::fromStdString(bob["cT"].get<std::string>());
    target.maxBodyBytes = kDefaultMaxBodyBytes;
    // The attempts' waiting margin follows the same request time limit the devserver was given, or
    // its default.
    target.requestTimeoutMs = parser.isSet(requestTimeoutOpt) ? parser.value(requestTimeoutOpt).toInt() : kDefaultRequestTimeoutMs;
    target.maxWebSocketMessageBytes = kDefaultWebSocketLimit;

    // The devserver's memory, sampled through each kind.
    qint64 kindPeakKiB = 0;
    QTimer sampler;
    // Sampling every 100 ms keeps the highest RSS seen; it goes on inside each kind's nested event
    // loop and is reset when a kind starts.
    QObject::connect(&sampler, &QTimer::timeout, [&] { kindPeakKiB = std::max(kindPeakKiB, memoryKiB(pid, "VmRSS")); });
    sampler.start(100);
    const qint64 startKiB = memoryKiB(pid, "VmRSS");

    // Without --kinds the list is empty and every kind runs; names must match exactly, as "slow
    // clients".
    const QStringList only = parser.value(kindsOpt).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int seconds = parser.value(secondsOpt).toInt();
    quint32 seed = parser.value(seedOpt).toUInt();
    std::printf("devserver hostile input: %d s per kind, seed %u, devserver at %.1f MB\n", seconds, seed, startKiB / 1024.0);
    // The normal client starts before the first kind and runs through all of them; take splits its
    // tally per kind.
    normal.start();
    ChatStats total;
    int unexpected = 0;
    bool died = false;
    // A kind left out by --kinds does not advance the seed, so with --seed 1 the third kind gets
    // seed 3 in a full run but seed 1 when it runs alone.
    for (Kind &kind : hostileKinds(target, parser.value(slowOpt).toInt(), parser.value(connectionsOpt).toInt())) {
        if (!only.isEmpty() && !only.contains(kind.name))
            continue;
        kindPeakKiB = memoryKiB(pid, "VmRSS");
        KindRun run(target, std::move(kind), seconds, parser.value(countOpt).toInt(), seed++);
        // The nested loop runs until the kind reports done or the devserver is found gone; the
        // normal client's and the sampler's timers keep firing inside it.
        QEventLoop loop;
        QObject::connect(&run, &KindRun::done, &loop, &QEventLoop::quit);
        QTimer watch;
        // Checking every 200 ms lets a devserver that died end the kind early instead of waiting
        // out its seconds.
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (!server.running()) {
                died = true;
                loop.quit();
            }
        });
        watch.start(200);
        run.start();
        loop.exec();
        const ChatStats chat = normal.take();
        total.add(chat);
        unexpected += run.unexpected();
        std::printf("\n%s: %d tried; %s\n", qPrintable(run.kind().name), run.tried(), qPrintable(describe(run.outcomes())));
        // Only these two kinds send large amounts, so only they report the most bytes one attempt
        // sent.
        if (run.kind().name == QLatin1String("body over the limit") || run.kind().name == QLatin1String("long request line"))
            std::printf("  most bytes one attempt sent: %.1f MB\n", run.maxSentBytes() / 1048576.0);
        std::printf("  normal client: %d answers, %d failed, longest wait %lld ms; devserver peak RSS %.1f MB\n", chat.ok, chat.failed,
                    qint64(chat.longestWaitMs), kindPeakKiB / 1024.0);
        for (const QString &f : chat.failures)
            std::printf("    %s\n", qPrintable(f));
        std::fflush(stdout);
        if (died)
            break;
    }
    normal.stop();
    // VmHWM is the kernel's high-water mark over the devserver's whole life, so it catches peaks
    // that fall between the 100 ms samples; it reads 0 once the devserver has exited.
    const qint64 peakKiB = memoryKiB(pid, "VmHWM");
    std::printf("\nnormal client: %d answers, %d failed, longest wait %lld ms\n", total.ok, total.failed, qint64(total.longestWaitMs));
    std::printf("devserver peak memory (VmHWM): %.1f MB%s\n", peakKiB / 1024.0, died ? " (it died)" : "");
    std::printf("attempts without a proper refusal: %d\n", unexpected);

    // Megabytes become KiB to compare with /proc: the default 512 gives 524288.
    const qint64 maxRssKiB = parser.value(maxRssOpt).toLongLong() * 1024;
    bool failed = false;
    // Each failed condition is printed, not just the first one.
    const auto check = [&failed](bool bad, const char *what) {
        if (bad) {
            std::printf("FAILED: %s\n", what);
            failed = true;
        }
    };
    // The devserver is checked again here, since it may have died after the last kind's loop.
    check(died || !server.running(), "the devserver died");
    check(total.failed > 0, "the normal client had failed answers");
    // longestWaitMs also covers waits still pending at a tick, so an unanswered message counts
    // here too.
    check(total.longestWaitMs > maxWaitMs, "the normal client waited longer than --max-wait-ms");
    check(total.ok == 0, "the normal client got no answer at all");
    check(peakKiB > maxRssKiB, "the devserver's memory grew past --max-rss-mb");
    check(parser.isSet(strictOpt) && unexpected > 0, "some attempts got no proper refusal (--strict)");
    return failed ? 1 : 0;
}
