// Runs, through the feed kit, the same feed operations that parity.js runs through the
// official SDK, so that the devserver's request log can compare the two.
// Arguments: API base, API key, admin id, admin token, member id, member token, PNG path,
// foreign id, activity time.

#include <feed_client.h>
#include <wait_for.h>
#include <feed_error.h>

#include <QCoreApplication>

#include <cstdio>

using namespace feedkit;

namespace {

// Each call waits for its result before the next starts, so the requests reach the log in this
// fixed order; the first call that throws ends the run, and later operations are never sent.
void run(const QStringList &a) {
    const QUrl base(a[1]);
    const QString apiKey = a[2], adminId = a[3], adminToken = a[4], aliceId = a[5], aliceToken = a[6];
    const QString pngPath = a[7], foreignId = a[8];
    // Keeps the first 23 characters, the length of a date and time to milliseconds, dropping finer
    // digits and anything after them.
    const QDateTime time = QDateTime::fromString(a[9].left(23), Qt::ISODateWithMs).toUTC();

    // One client per user on the same key and base, so each request goes out as the user the SDK
    // run uses for it.
    FeedClient asAdmin(apiKey, base), asAlice(apiKey, base);
    FeedUser admin, alice;
    admin.id = adminId;
    alice.id = aliceId;
    feedkit::waitFor(asAdmin.setUser(admin, adminToken, Json{{"full_name", "Ada"}, {"profile_image", ""}}));
    feedkit::waitFor(asAlice.setUser(alice, aliceToken, Json{{"full_name", "Alice"}, {"profile_image", ""}}));
    feedkit::waitFor(asAlice.getUser(aliceId, true));
    feedkit::waitFor(asAlice.updateUser(aliceId, Json{{"full_name", "Alice N"}, {"profile_image", ""}}));
    const FlatFeed aliceTimeline = asAlice.flatFeed(QStringLiteral("timeline"), aliceId);
    const FlatFeed adminTimeline = asAdmin.flatFeed(QStringLiteral("timeline"), adminId);
    // Following comes first, so the following and followers reads that come next have an entry to
    // return.
    feedkit::waitFor(aliceTimeline.follow(adminTimeline));
    feedkit::waitFor(aliceTimeline.following(100, 0));
    feedkit::waitFor(adminTimeline.followers(10, 0));

    NewActivity post;
    post.verb = QStringLiteral("post");
    post.object = QStringLiteral("1");
    post.foreignId = foreignId;
    post.time = time;
    post.extraData = Json{{"tweet", "parity"}, {"attachments", Json::array({Json{{"url", "u"}, {"type", "image"}}})}};
    // The returned id drives the reads, reactions and removal below.
    const Activity activity = feedkit::waitFor(adminTimeline.addActivity(post));
    FeedReadOptions enriched;
    enriched.offset = 0;
    enriched.withOwnReactions = enriched.withReactionCounts = enriched.withOwnChildren = enriched.withRecentReactions = true;
    feedkit::waitFor(aliceTimeline.getEnrichedActivities(enriched));
    FeedReadOptions raw;
    raw.limit = 10;
    raw.idLt = activity.id;
    feedkit::waitFor(aliceTimeline.getActivities(raw));

    // Alice's reaction names her id explicitly; the admin's edit reaction passes none.
    const Reaction like = feedkit::waitFor(asAlice.reactions().add(QStringLiteral("like"), activity.id, Json::object(), aliceId));
    const Reaction edit = feedkit::waitFor(asAdmin.reactions().add(QStringLiteral("edit"), activity.id, Json{{"tweet", "v2"}}));
    feedkit::waitFor(asAdmin.reactions().update(edit.id, Json{{"tweet", "v3"}, {"img", Json::array()}}));
    feedkit::waitFor(asAlice.reactions().get(like.id));
    feedkit::waitFor(asAlice.reactions().filter(QStringLiteral("activity_id"), activity.id, QStringLiteral("like"), 5));
    feedkit::waitFor(asAlice.reactions().remove(like.id));
    // The first activity is removed by id; the same post is then added again without extra data,
    // so there is one to remove by foreign id.
    feedkit::waitFor(adminTimeline.removeActivityById(activity.id));
    post.extraData = Json::object();
    feedkit::waitFor(adminTimeline.addActivity(post));
    feedkit::waitFor(adminTimeline.removeActivityByForeignId(foreignId));
    feedkit::waitFor(aliceTimeline.unfollow(adminTimeline));

    // The returned URL is what the get, process and remove calls act on, and removal comes last.
    const QString url = feedkit::waitFor(asAdmin.images().upload(pngPath));
    feedkit::waitFor(asAlice.images().get(url));
    feedkit::waitFor(asAlice.images().process(url, 10, 10, QStringLiteral("crop"), QStringLiteral("center")));
    feedkit::waitFor(asAdmin.images().remove(url));
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Nine arguments plus the program name; a wrong count exits 2, a failed kit call 1, and
    // success 0.
    if (args.size() != 10) {
        std::fputs("usage: kit_parity_driver BASE KEY ADMIN_ID ADMIN_TOKEN MEMBER_ID MEMBER_TOKEN PNG FOREIGN_ID TIME\n", stderr);
        return 2;
    }
    try {
        run(args);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kit call failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
