// Reading 25 enriched activities 1,000 times: the feed kit against the official `getstream`
// SDK under Node, both against one devserver, in one run. Also decoding alone (simdjson in
// the kit, JSON.parse in Node) of the same answer. The reads go in rounds; each figure is
// the min / median / max over the rounds of the time a read takes. A missing Node or SDK
// stops the benchmark with an error.
// Arguments: devserver binary, node binary, sdk_read.js [, reads] (NODE_PATH names the SDK's folder).

#include "devserver_fixture.h"
#include "run_stats.h"

#include <feed_client.h>
#include <wait_for.h>
#include <feed_decode.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdio>

using namespace feedkit;
using bench::RunStats;

namespace {

// Both the kit and the Node script split their reads into this many rounds.
constexpr int kRounds = 10;

struct Member {
    QString id, token;
};

Member member(DevServerFixture &server, const QString &name) {
    const auto record = server.login(name);
    // Returns the user id from login as a string, together with the "fT" token.
    return {QString::number(record["userId"].get<qint64>()), QString::fromStdString(record["fT"].get<std::string>())};
}

// Asks for 25 activities from offset 0 with all four enrichments turned on; these match the query
// string of the raw fetch in main.
FeedReadOptions timelineRead() {
    FeedReadOptions o;
    o.limit = 25;
    o.offset = 0;
    o.withOwnReactions = o.withReactionCounts = o.withOwnChildren = o.withRecentReactions = true;
    return o;
}

// Fills the member's timeline: 30 staff posts with pictures, likes and some edits.
void prepare(DevServerFixture &server, const QUrl &base, const Member &staff, const Member &reader) {
    // The reader's timeline follows the staff timeline, so each staff post also shows up when the
    // reader reads. Posts are one second apart. The 15 even posts get the reader's like, all 30
    // get the author's like, and posts 0, 5, …, 25 also get an edit reaction.
    FeedClient author(server.apiKey(), base), liker(server.apiKey(), base);
    FeedUser s, r;
    s.id = staff.id;
    r.id = reader.id;
    feedkit::waitFor(author.setUser(s, staff.token, Json{{"full_name", "Ada"}, {"profile_image", ""}}));
    feedkit::waitFor(liker.setUser(r, reader.token, Json{{"full_name", "Alice"}, {"profile_image", ""}}));
    const FlatFeed staffTimeline = author.flatFeed(QStringLiteral("timeline"), staff.id);
    feedkit::waitFor(liker.flatFeed(QStringLiteral("timeline"), reader.id).follow(staffTimeline));
    for (int i = 0; i < 30; ++i) {
        NewActivity post;
        post.verb = QStringLiteral("post");
        post.object = QStringLiteral("1");
        post.foreignId = QStringLiteral("bench:%1").arg(i);
        post.time = QDateTime::currentDateTimeUtc().addSecs(i);
        post.extraData = Json{{"tweet", "Benchmark post number " + std::to_string(i) + " with a few words of text."},
                              {"korvi_name", "admin"}, {"feed_name", "admin"},
                              {"attachments", Json::array({Json{{"url", "https%3A%2F%2Fx%2Fa.png"}, {"type", "image"}},
                                                           Json{{"url", "https%3A%2F%2Fx%2Fb.png"}, {"type", "image"}}})}};
        const Activity a = feedkit::waitFor(staffTimeline.addActivity(post));
        if (i % 2 == 0)
            feedkit::waitFor(liker.reactions().add(QStringLiteral("like"), a.id));
        feedkit::waitFor(author.reactions().add(QStringLiteral("like"), a.id));
        if (i % 5 == 0)
            feedkit::waitFor(author.reactions().add(QStringLiteral("edit"), a.id, Json{{"tweet", "edited"}, {"img", Json::array()}}));
    }
}

// Returns an empty list when the value is not an array.
QList<double> numbers(const QJsonValue &list) {
    QList<double> out;
    for (const QJsonValue &v : list.toArray())
        out.append(v.toDouble());
    return out;
}

// Times `rounds` rounds of `perRound` calls of `call`; the milliseconds a call took in each.
template <typename Call>
QList<double> timeRounds(int rounds, int perRound, Call call) {
    QList<double> perCall;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < perRound; ++i)
            call();
        perCall.append(timer.nsecsElapsed() / 1e6 / perRound);
    }
    return perCall;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fputs("usage: feedkit_bench DEVSERVER NODE SDK_READ_JS [READS]\n", stderr);
        return 2;
    }
    // READS defaults to 1,000. Because it is split into whole rounds, 1,005 becomes 100 reads per
    // round and 1,000 in total, and any value below 10 becomes 1 read per round.
    const int reads = args.size() > 4 ? args[4].toInt() : 1000;
    const int perRound = std::max(1, reads / kRounds);
    // Both the Node and SDK checks run before the devserver starts, so a missing peer fails
    // quickly.
    if (!QFileInfo(args[2]).isExecutable())
        bench::failPeer(QStringLiteral("no Node at \"%1\"").arg(args[2]));
    const QString modules = qEnvironmentVariable("NODE_PATH");
    if (modules.isEmpty() || !QFileInfo::exists(modules + QStringLiteral("/getstream/package.json")))
        bench::failPeer(QStringLiteral("the getstream SDK is not under NODE_PATH (\"%1\"); run npm ci in tests/conformance")
                            .arg(modules));
    // The devserver path from the arguments always replaces any value already set in the
    // environment.
    qputenv("KORVI_DEVSERVER", args[1].toLocal8Bit());
    DevServerFixture server;
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QUrl base(server.baseUrl() + QStringLiteral("/api/"));
    const Member staff = member(server, QStringLiteral("admin"));
    const Member reader = member(server, QStringLiteral("alice"));
    try {
        prepare(server, base, staff, reader);
        FeedClient client(server.apiKey(), base);
        FeedUser user;
        user.id = reader.id;
        feedkit::waitFor(client.setUser(user, reader.token));
        const FlatFeed timeline = client.flatFeed(QStringLiteral("timeline"), reader.id);
        // Twenty reads outside the timed rounds, so the first timed round does not start cold.
        for (int i = 0; i < 20; ++i)
            feedkit::waitFor(timeline.getEnrichedActivities(timelineRead()));  // warm-up

        size_t activities = 0;
        const QList<double> kitReads = timeRounds(kRounds, perRound, [&] {
            activities += feedkit::waitFor(timeline.getEnrichedActivities(timelineRead())).results.size();
        });

        // Decoding alone, of one recorded answer.
        const QByteArray body = server.get(QStringLiteral("/api/v1.0/enrich/feed/timeline/%1/?api_key=%2&limit=25&offset=0"
                                                          "&withOwnReactions=true&withReactionCounts=true&withOwnChildren=true"
                                                          "&withRecentReactions=true").arg(reader.id, server.apiKey()),
                                           {{"Authorization", reader.token.toUtf8()}}).body;
        size_t decoded = 0;
        // Profile mode decodes ten times as often per round and exits before Node is started, so a
        // profile shows decoding alone.
        if (qEnvironmentVariable("KORVI_BENCH_PROFILE") == QLatin1String("decode")) {
            // For profilers: decoding alone, and nothing else.
            const RunStats alone = RunStats::of(
                timeRounds(kRounds, perRound * 10, [&] { decoded += decode::activities(body).results.size(); }));
            std::printf("decode: %s\n", qPrintable(alone.text("ms", 4)));
            return 0;
        }
        const QList<double> kitDecodes =
            timeRounds(kRounds, perRound, [&] { decoded += decode::activities(body).results.size(); });

        QProcess node;
        // The script gets the same server, user, perRound and kRounds, so both sides do the same
        // number of reads.
        node.start(args[2], {args[3], base.toString(), server.apiKey(), reader.id, reader.token, QString::number(perRound),
                             QString::number(kRounds)});
        // A run longer than 10 minutes or a non-zero exit counts as failure, and Node's stderr is
        // shown.
        if (!node.waitForFinished(600000) || node.exitCode() != 0) {
            std::fprintf(stderr, "the SDK run failed:\n%s\n", node.readAllStandardError().constData());
            return 1;
        }
        // Expects a JSON object holding the arrays readMs and parseMs and an activities count.
        const QJsonObject sdk = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
        const RunStats kit = RunStats::of(kitReads), sdkRead = RunStats::of(numbers(sdk.value(QStringLiteral("readMs"))));
        const RunStats kitDecode = RunStats::of(kitDecodes), parse = RunStats::of(numbers(sdk.value(QStringLiteral("parseMs"))));
        // A median that is not positive is taken as missing timings; it would also make the ratios
        // below meaningless.
        if (sdkRead.median <= 0 || parse.median <= 0) {
            std::fprintf(stderr, "the SDK run gave no times\n");
            return 1;
        }

        std::printf("feed read benchmark: %d rounds of %d reads of 25 enriched activities (answer %lld bytes)\n", kRounds,
                    perRound, static_cast<long long>(body.size()));
        std::printf("min / median / max over the rounds of one read's time; ratios compare the medians\n");
        std::printf("  feed kit (C++)          %s  (%zu activities)\n", qPrintable(kit.text("ms/read", 3)), activities);
        std::printf("  getstream SDK (Node)    %s  (%d activities)\n", qPrintable(sdkRead.text("ms/read", 3)),
                    sdk.value(QStringLiteral("activities")).toInt());
        // A ratio above 1 means the kit's median read is faster than the SDK's.
        std::printf("  ratio SDK / kit         %.2fx (goal >= 2x)\n", sdkRead.median / kit.median);
        std::printf("decoding alone, the same answer:\n");
        std::printf("  kit decode (simdjson)   %s  (%zu activities)\n", qPrintable(kitDecode.text("ms", 4)), decoded);
        std::printf("  Node JSON.parse         %s\n", qPrintable(parse.text("ms", 4)));
        std::printf("  ratio JSON.parse / kit  %.2fx (goal >= 2x)\n", parse.median / kitDecode.median);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
