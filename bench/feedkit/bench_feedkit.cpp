// Reading 25 enriched activities 1,000 times: the feed kit against the official `getstream`
// SDK under Node, both against one devserver, in one run. Also decoding alone (simdjson in
// the kit, JSON.parse in Node) of the same answer.
// Arguments: devserver binary, node binary, sdk_read.js [, reads].

#include "devserver_fixture.h"

#include <feed_client.h>
#include <wait_for.h>
#include <feed_decode.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdio>

using namespace feedkit;

namespace {

struct Member {
    QString id, token;
};

Member member(DevServerFixture &server, const QString &name) {
    const auto record = server.login(name);
    return {QString::number(record["userId"].get<qint64>()), QString::fromStdString(record["fT"].get<std::string>())};
}

FeedReadOptions timelineRead() {
    FeedReadOptions o;
    o.limit = 25;
    o.offset = 0;
    o.withOwnReactions = o.withReactionCounts = o.withOwnChildren = o.withRecentReactions = true;
    return o;
}

// Fills the member's timeline: 30 staff posts with pictures, likes and some edits.
void prepare(DevServerFixture &server, const QUrl &base, const Member &staff, const Member &reader) {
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

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fputs("usage: feedkit_bench DEVSERVER NODE SDK_READ_JS [READS]\n", stderr);
        return 2;
    }
    const int reads = args.size() > 4 ? args[4].toInt() : 1000;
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
        for (int i = 0; i < 20; ++i)
            feedkit::waitFor(timeline.getEnrichedActivities(timelineRead()));  // warm-up

        QElapsedTimer timer;
        timer.start();
        size_t activities = 0;
        for (int i = 0; i < reads; ++i)
            activities += feedkit::waitFor(timeline.getEnrichedActivities(timelineRead())).results.size();
        const double kitMs = timer.nsecsElapsed() / 1e6;

        // Decoding alone, of one recorded answer.
        const QByteArray body = server.get(QStringLiteral("/api/v1.0/enrich/feed/timeline/%1/?api_key=%2&limit=25&offset=0"
                                                          "&withOwnReactions=true&withReactionCounts=true&withOwnChildren=true"
                                                          "&withRecentReactions=true").arg(reader.id, server.apiKey()),
                                           {{"Authorization", reader.token.toUtf8()}}).body;
        timer.restart();
        size_t decoded = 0;
        for (int i = 0; i < reads; ++i)
            decoded += decode::activities(body).results.size();
        const double decodeMs = timer.nsecsElapsed() / 1e6;

        QProcess node;
        node.start(args[2], {args[3], base.toString(), server.apiKey(), reader.id, reader.token, QString::number(reads)});
        if (!node.waitForFinished(600000) || node.exitCode() != 0) {
            std::fprintf(stderr, "the SDK run failed:\n%s\n", node.readAllStandardError().constData());
            return 1;
        }
        const QJsonObject sdk = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
        const double sdkMs = sdk.value(QStringLiteral("readMs")).toDouble();
        const double parseMs = sdk.value(QStringLiteral("parseMs")).toDouble();

        std::printf("feed read benchmark: %d reads of 25 enriched activities (answer %lld bytes)\n", reads,
                    static_cast<long long>(body.size()));
        std::printf("  feed kit (C++)        %9.1f ms  %7.3f ms/read  (%zu activities)\n", kitMs, kitMs / reads, activities);
        std::printf("  getstream SDK (Node)  %9.1f ms  %7.3f ms/read  (%d activities)\n", sdkMs, sdkMs / reads,
                    sdk.value(QStringLiteral("activities")).toInt());
        std::printf("  ratio SDK / kit       %9.2f x\n", sdkMs / kitMs);
        std::printf("decoding alone, same answer %d times:\n", reads);
        std::printf("  kit decode (simdjson) %9.1f ms  (%zu activities)\n", decodeMs, decoded);
        std::printf("  Node JSON.parse       %9.1f ms\n", parseMs);
        std::printf("  ratio JSON.parse / kit%9.2f x\n", parseMs / decodeMs);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
