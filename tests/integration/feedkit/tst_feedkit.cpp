// Every feed kit operation against the devserver, with the failures the service answers:
// users, feeds and follows, enriched reads, reactions, images, tokens; and the program's
// feed client publishing its user.

#include "devserver_fixture.h"
#include "test_images.h"
#include "feed/korvi_feed_client.h"

#include <feed_client.h>
#include <wait_for.h>
#include <feed_error.h>

#include <QImage>
#include <QSignalSpy>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>
#include <QTest>

// The text of a JSON string value (or the JSON itself), for readable comparisons.
[[maybe_unused]] static QString jsonText(const nlohmann::ordered_json &value) {
    // Strings are unwrapped so a comparison shows the bare text; any other value, including null
    // for a missing key, is compared as its serialized JSON, so a missing field fails the
    // comparison instead of throwing.
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

using namespace feedkit;

namespace {

// Runs a call that must fail and gives the service's error.
template <typename T>
FeedError failure(QCoro::Task<T> task) {
    // The task is driven to completion here. Only a FeedError is caught, so any other exception
    // escapes and fails the test.
    try {
        feedkit::waitFor(std::move(task));
    } catch (const FeedError &e) {
        return e;
    }
    // A call that unexpectedly succeeds yields status 0 and code 0, so every status or code
    // comparison the caller makes then fails with a readable mismatch.
    return FeedError(0, 0, QStringLiteral("none"), QStringLiteral("the call succeeded"));
}

// Fetches a URL outside the feed client, as a browser would, to check what the service really
// serves at a signed or processed address.
QByteArray download(const QString &url, int *status) {
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
    QSignalSpy done(reply, &QNetworkReply::finished);
    // Waits at most 10 seconds. If the reply has not finished by then, the status attribute reads
    // as 0 and the body is whatever has arrived.
    done.wait(10000);
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    // The reply is deleted before the local QNetworkAccessManager that created it goes out of
    // scope.
    delete reply;
    return body;
}

}  // namespace

// QtTest runs the private slots in declaration order with initTestCase first, and all of them
// share the one devserver in m_server. Members and activities created by one slot stay on the
// server for the later ones.
class TestFeedKit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void users();
    void feedsFollowsAndReads();
    void reactions();
    void removeActivity();
    void images();
    void tokens();
    void programClientPublishesUser();

private:
    // One demo account as the login endpoint reports it: a numeric user id turned into text, a
    // token for the feed API, and a separate token scoped to image storage.
    struct Member {
        QString id;
        QString username;
        QString feedToken;
        QString fileToken;
    };
    // Logs the username in on the devserver and builds its Member; an answer that is not a JSON
    // object gives a Member whose fields are all empty.
    Member member(const QString &username);
    // A client whose user is set.
    std::unique_ptr<FeedClient> client(const Member &m);
    // Both clients and the image storage reader are pointed at the same /api/ path under the
    // devserver's base URL.
    QUrl apiBase() const { return QUrl(m_server.baseUrl() + QStringLiteral("/api/")); }

    DevServerFixture m_server;
};

// Every other slot needs the server, so a failed start aborts the whole run and shows the
// fixture's error text.
void TestFeedKit::initTestCase() {
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

// An unknown or refused login makes the later feed calls run with an empty id and token, so those
// tests fail at their first service call rather than here.
TestFeedKit::Member TestFeedKit::member(const QString &username) {
    const auto record = m_server.login(username);
    if (!record.is_object())
        return {};
    // The JSON key names are the login record's own; a record lacking any of them throws from get
    // and fails the calling slot.
    return {QString::number(record["userId"].get<qint64>()), username,
            QString::fromStdString(record["fT"].get<std::string>()),
            QString::fromStdString(record["feedFileToken"].get<std::string>())};
}

// The user is set and awaited before the client is returned, so currentUser is filled and each
// later call carries this member's feed token.
std::unique_ptr<FeedClient> TestFeedKit::client(const Member &m) {
    auto c = std::make_unique<FeedClient>(m_server.apiKey(), apiBase());
    FeedUser user;
    user.id = m.id;
    // The profile is sent with an empty profile_image so that a user created here has both data
    // keys.
    feedkit::waitFor(c->setUser(user, m.feedToken, Json{{"full_name", m.username.toStdString()}, {"profile_image", ""}}));
    return c;
}

// Covers creating a user the first time, the no-op on a second set, whole-data update, reading
// with counts, and the errors for missing, foreign and malformed user ids.
void TestFeedKit::users() {
    // A fresh account: the demo seed already made feed users for the demo members.
    const auto made = m_server.postForm(QStringLiteral("/api/v1/user/newkorvi"),
                                        {{QStringLiteral("username"), QStringLiteral("frank")},
                                         {QStringLiteral("email"), QStringLiteral("frank@example.org")},
                                         {QStringLiteral("phone"), QStringLiteral("+15550001234")},
                                         {QStringLiteral("password"), QStringLiteral("a long password")},
                                         {QStringLiteral("firstname"), QStringLiteral("Frank")},
                                         {QStringLiteral("lastname"), QStringLiteral("Walsh")}}).json();
    // The account creation answer is dumped into the failure message when it lacks a user record.
    QVERIFY2(made.contains("user"), made.dump().c_str());
    const auto record = made["user"];
    // The file token is left empty, because this test never touches image storage.
    const Member erin{QString::number(record["userId"].get<qint64>()), QStringLiteral("frank"),
                      QString::fromStdString(record["fT"].get<std::string>()), {}};
    FeedClient c(m_server.apiKey(), apiBase());
    FeedUser user;
    user.id = erin.id;
    // Setting a user the service does not know creates it with the given data, and the service
    // adds the account's username to that data.
    const FeedUser created = feedkit::waitFor(c.setUser(user, erin.feedToken, Json{{"full_name", "Erin W"}, {"profile_image", "p"}}));
    QCOMPARE(jsonText(created.data["full_name"]), QStringLiteral("Erin W"));
    QCOMPARE(jsonText(created.data["username"]), QStringLiteral("frank"));  // from the account server
    // After setUser the client keeps the id it was given as its current user.
    QCOMPARE(c.currentUser()->id, erin.id);

    // An existing user comes back as stored; the data sent is not applied.
    const FeedUser again = feedkit::waitFor(c.setUser(user, erin.feedToken, Json{{"full_name", "Other"}}));
    QCOMPARE(jsonText(again.data["full_name"]), QStringLiteral("Erin W"));

    // Update sends only full_name, and the checks below show the stored data is replaced apart
    // from the account's username.
    const FeedUser updated = feedkit::waitFor(c.updateUser(erin.id, Json{{"full_name", "Erin Walsh"}}));
    QCOMPARE(jsonText(updated.data["full_name"]), QStringLiteral("Erin Walsh"));
    QVERIFY(!updated.data.contains("profile_image"));  // data is replaced as a whole
    QCOMPARE(jsonText(updated.data["username"]), QStringLiteral("frank"));        // but the account's name stays

    // The read passes true and then checks followingCount; value_or(-1) makes a count that is
    // absent fail, since a fresh user follows nothing and must report 0.
    const FeedUser read = feedkit::waitFor(c.getUser(erin.id, true));
    QCOMPARE(jsonText(read.data["full_name"]), QStringLiteral("Erin Walsh"));
    QCOMPARE(read.followingCount.value_or(-1), 0);

    // Reading an id that was never created gives 404, and the test pins the service's error code
    // and exception name alongside it.
    const FeedError missing = failure(c.getUser(QStringLiteral("nobody")));
    QCOMPARE(missing.status(), 404);
    QCOMPARE(missing.code(), 16);
    QCOMPARE(missing.exceptionName(), QStringLiteral("DoesNotExistException"));

    const Member dave = member(QStringLiteral("dave"));
    // This client's token belongs to the fresh account, so changing another member's data is
    // refused with 403 and the service's code 17.
    const FeedError other = failure(c.updateUser(dave.id, Json{{"full_name", "x"}}));
    QCOMPARE(other.status(), 403);
    QCOMPARE(other.code(), 17);
    // Creating a user is also bound to the token's own id, while an id with a space and
    // punctuation is refused as malformed (400) rather than as forbidden.
    QCOMPARE(failure(c.createUser(dave.id, Json::object())).status(), 403);
    QCOMPARE(failure(c.createUser(QStringLiteral("bad id!"), Json::object())).status(), 400);
}

// One member posts to a timeline that another follows: the idempotent add, follow listings and
// filters, enriched reads, paging by limit, cursor and offset, unfollowing, and the writes a user
// token may not make.
void TestFeedKit::feedsFollowsAndReads() {
    const Member support = member(QStringLiteral("support"));
    const Member carol = member(QStringLiteral("carol"));
    auto staff = client(support);
    auto reader = client(carol);
    // Each feed is built from its owner's client, so writes go out under that owner's token.
    const FlatFeed staffTimeline = staff->flatFeed(QStringLiteral("timeline"), support.id);
    const FlatFeed carolTimeline = reader->flatFeed(QStringLiteral("timeline"), carol.id);

    NewActivity post;
    post.verb = QStringLiteral("post");
    post.object = QStringLiteral("1");
    post.foreignId = QStringLiteral("user:support:2024-05-06 07:08:09.123-0400");
    // Later than the demo posts, so these two are the newest.
    post.time = QDateTime::currentDateTimeUtc().addSecs(60);
    // extraData holds the post's own fields, which come back in extraData on reads, as the tweet
    // check below shows.
    post.extraData = Json{{"tweet", "before the follow"}, {"attachments", Json::array({Json{{"url", "u%3A1"}, {"type", "image"}}})}};
    const Activity first = feedkit::waitFor(staffTimeline.addActivity(post));
    QCOMPARE(first.actor.text, QStringLiteral("SU:") + support.id);  // the client's user by default
    // The stored time equals the time sent, so the timestamp survives the round trip unchanged.
    QCOMPARE(first.time, *post.time);
    // The same foreign id and time name the same activity.
    QCOMPARE(feedkit::waitFor(staffTimeline.addActivity(post)).id, first.id);

    // Following with a second argument of 1001 is refused with 400, while the plain follow on the
    // next line is accepted.
    QCOMPARE(failure(carolTimeline.follow(staffTimeline, 1001)).status(), 400);
    feedkit::waitFor(carolTimeline.follow(staffTimeline));
    feedkit::waitFor(carolTimeline.follow(staffTimeline));  // following twice is a no-op
    // Two follow calls leave exactly one Follow, which names the followed feed as its target.
    const std::vector<Follow> follows = feedkit::waitFor(carolTimeline.following(100, 0));
    QCOMPARE(follows.size(), size_t(1));
    QCOMPARE(follows.front().targetId, staffTimeline.id());
    // Filtering by a target that is not followed returns nothing, and an offset of 1 skips the
    // single follow.
    QCOMPARE(feedkit::waitFor(carolTimeline.following(100, 0, {QStringLiteral("timeline:nobody")})).size(), size_t(0));
    QCOMPARE(feedkit::waitFor(carolTimeline.following(100, 1)).size(), size_t(0));
    // The follower side lists the timeline that follows as the source feed.
    QCOMPARE(feedkit::waitFor(staffTimeline.followers(10, 0)).front().feedId, carolTimeline.id());

    post.foreignId = QStringLiteral("user:support:later");
    // The second post gets its own foreign id and a time 60 seconds later, so it is a new activity
    // and sorts before the first.
    post.time = post.time->addSecs(60);
    post.extraData["tweet"] = "after the follow";
    const Activity second = feedkit::waitFor(staffTimeline.addActivity(post));

    FeedReadOptions options;
    // All four enrichment flags are set; this read checks the actor's user data, the origin and
    // extraData.
    options.withOwnReactions = options.withReactionCounts = options.withOwnChildren = options.withRecentReactions = true;
    const ActivitiesPage page = feedkit::waitFor(carolTimeline.getEnrichedActivities(options));
    QVERIFY(page.results.size() >= 2);
    const Activity &newest = page.results.front();
    // The first post reached the reader's timeline when the follow was made, and the second
    // through fan-out after it.
    QCOMPARE(newest.id, second.id);  // newest first, copied at the follow and fanned out later
    QCOMPARE(page.results[1].id, first.id);
    // With enrichment the actor is a User whose data comes from the stored feed user, and origin
    // names the feed it was copied from.
    QCOMPARE(newest.actor.kind, ActivityActor::Kind::User);
    QCOMPARE(jsonText(newest.actor.user.data["username"]), QStringLiteral("support"));
    QCOMPARE(newest.origin.value_or(QString()), staffTimeline.id());
    QCOMPARE(jsonText(newest.extraData["tweet"]), QStringLiteral("after the follow"));
    QCOMPARE(newest.foreignId, QStringLiteral("user:support:later"));

    FeedReadOptions paged;
    paged.limit = 1;
    // With limit 1 a single result comes back, and a non-empty next shows more remain.
    const ActivitiesPage one = feedkit::waitFor(carolTimeline.getEnrichedActivities(paged));
    QCOMPARE(one.results.size(), size_t(1));
    QVERIFY(!one.next.isEmpty());
    // An idLt cursor set to the newest id returns what lies below it, here the first post.
    paged.idLt = one.results.front().id;
    QCOMPARE(feedkit::waitFor(carolTimeline.getEnrichedActivities(paged)).results.front().id, first.id);
    // idLt is cleared so that the offset alone does the paging. A plain read at offset 1 shows the
    // actor as raw text, not as an enriched user.
    paged.idLt.clear();
    paged.offset = 1;
    QCOMPARE(feedkit::waitFor(carolTimeline.getActivities(paged)).results.front().actor.text, QStringLiteral("SU:") + support.id);

    // Unfollowing drops the copies.
    feedkit::waitFor(carolTimeline.unfollow(staffTimeline));
    // The reader's timeline holds nothing of its own, so once the copies are dropped it is empty.
    QCOMPARE(feedkit::waitFor(carolTimeline.getEnrichedActivities()).results.size(), size_t(0));

    // A user token writes only its own feeds.
    const FlatFeed foreign = reader->flatFeed(QStringLiteral("timeline"), support.id);
    QCOMPARE(failure(foreign.addActivity(post)).code(), 17);
    QCOMPARE(failure(foreign.follow(carolTimeline)).status(), 403);
    // From here post names the other member as its actor, so even the reader's own timeline
    // refuses it.
    post.actor = QStringLiteral("SU:") + support.id;
    QCOMPARE(failure(carolTimeline.addActivity(post)).status(), 403);  // acting as someone else
    // An unknown feed group fails with code 6, and a feed following itself is refused with 400.
    QCOMPARE(failure(reader->flatFeed(QStringLiteral("nosuchgroup"), carol.id).getActivities()).code(), 6);
    QCOMPARE(failure(carolTimeline.follow(carolTimeline)).status(), 400);
}

// Reactions by the author and a follower: an explicit user id, data update, child reactions, how
// they show in an enriched read, filtering, ownership errors, and removal.
void TestFeedKit::reactions() {
    const Member admin = member(QStringLiteral("admin"));
    const Member bob = member(QStringLiteral("bob"));
    auto author = client(admin);
    auto liker = client(bob);
    NewActivity post;
    post.verb = QStringLiteral("post");
    post.object = QStringLiteral("1");
    post.extraData = Json{{"tweet", "react to me"}};
    const Activity activity = feedkit::waitFor(author->flatFeed(QStringLiteral("timeline"), admin.id).addActivity(post));
    const FlatFeed bobTimeline = liker->flatFeed(QStringLiteral("timeline"), bob.id);
    // The liker follows the author, so the activity shows in the liker's timeline for the enriched
    // reads below.
    feedkit::waitFor(bobTimeline.follow(author->flatFeed(QStringLiteral("timeline"), admin.id)));

    // The liker passes its own id as the reaction's user id; passing another member's id is
    // refused further down.
    const Reaction like = feedkit::waitFor(liker->reactions().add(QStringLiteral("like"), activity.id, Json::object(), bob.id));
    QVERIFY(!like.id.isEmpty());
    QCOMPARE(like.userId, bob.id);
    // The edit reaction gives no user id, and the read below shows it stored under the author, the
    // client's current user.
    const Reaction edit = feedkit::waitFor(author->reactions().add(QStringLiteral("edit"), activity.id, Json{{"tweet", "v2"}}));
    feedkit::waitFor(author->reactions().update(edit.id, Json{{"tweet", "v3"}, {"img", Json::array()}}));
    // A child reaction hangs off the edit reaction, not off the activity; its parent field names
    // the edit.
    const Reaction child = feedkit::waitFor(liker->reactions().addChild(QStringLiteral("like"), edit.id));
    QCOMPARE(child.parent, edit.id);

    FeedReadOptions options;
    options.withOwnReactions = options.withReactionCounts = options.withOwnChildren = options.withRecentReactions = true;
    // Looks for the test's activity among the page results. When it is absent a default Activity
    // is returned, with no counts or reactions.
    auto find = [&](const ActivitiesPage &page) {
        for (const Activity &a : page.results)
            if (a.id == activity.id)
                return a;
        return Activity{};
    };
    Activity seen = find(feedkit::waitFor(bobTimeline.getEnrichedActivities(options)));
    QCOMPARE(seen.reactionCounts.value(QStringLiteral("like")), 1);
    // ownReactions lists only the reader's reactions by kind, so the liker sees its like but not
    // the author's edit.
    QCOMPARE(seen.ownReactions.of(QStringLiteral("like"))->front().id, like.id);
    QVERIFY(!seen.ownReactions.of(QStringLiteral("edit")));  // bob's own reactions only
    // latestReactions holds every member's reactions; the edit shows its updated data, its author,
    // and the liker's child reaction both counted and listed as the reader's own.
    const Reaction &latestEdit = seen.latestReactions.of(QStringLiteral("edit"))->front();
    QCOMPARE(jsonText(latestEdit.data["tweet"]), QStringLiteral("v3"));
    QCOMPARE(latestEdit.user->id, admin.id);
    QCOMPARE(latestEdit.childrenCounts.value(QStringLiteral("like")), 1);
    QCOMPARE(latestEdit.ownChildren.of(QStringLiteral("like"))->front().id, child.id);

    QCOMPARE(feedkit::waitFor(liker->reactions().get(like.id)).kind, QStringLiteral("like"));
    // Filtering by activity_id and the kind like finds the single like.
    const ReactionsPage likes = feedkit::waitFor(liker->reactions().filter(QStringLiteral("activity_id"), activity.id, QStringLiteral("like")));
    QCOMPARE(likes.results.size(), size_t(1));

    // Only one's own reactions can be changed, and only on activities that exist.
    QCOMPARE(failure(liker->reactions().update(edit.id, Json::object())).status(), 403);
    QCOMPARE(failure(liker->reactions().remove(edit.id)).status(), 403);
    QCOMPARE(failure(liker->reactions().add(QStringLiteral("like"), activity.id, Json::object(), admin.id)).status(), 403);
    // A reaction to an activity id that does not exist is refused with 400 and code 13, which
    // removeActivity expects again after a removal.
    const FeedError missing = failure(liker->reactions().add(QStringLiteral("like"), QStringLiteral("no-such-activity")));
    QCOMPARE(missing.status(), 400);
    QCOMPARE(missing.code(), 13);

    feedkit::waitFor(liker->reactions().remove(like.id));
    // The first removal succeeds, so a second removal of the same like finds nothing and answers
    // 404.
    QCOMPARE(failure(liker->reactions().remove(like.id)).status(), 404);
    // After the removal the like count reads 0 and the reader has no own likes.
    seen = find(feedkit::waitFor(bobTimeline.getEnrichedActivities(options)));
    QCOMPARE(seen.reactionCounts.value(QStringLiteral("like")), 0);
    QVERIFY(!seen.ownReactions.of(QStringLiteral("like")));
}

// Two ways to remove an activity, by id and by foreign id, and how removal reaches the follower's
// copy and its reactions.
void TestFeedKit::removeActivity() {
    const Member admin = member(QStringLiteral("admin"));
    const Member dave = member(QStringLiteral("dave"));
    auto author = client(admin);
    auto reader = client(dave);
    const FlatFeed adminTimeline = author->flatFeed(QStringLiteral("timeline"), admin.id);
    const FlatFeed daveTimeline = reader->flatFeed(QStringLiteral("timeline"), dave.id);
    // The follow comes first so that both posts are copied into the follower's timeline and
    // removal has copies to reach.
    feedkit::waitFor(daveTimeline.follow(adminTimeline));
    NewActivity post;
    post.verb = QStringLiteral("post");
    post.object = QStringLiteral("1");
    post.foreignId = QStringLiteral("user:admin:to-remove");
    const Activity byId = feedkit::waitFor(adminTimeline.addActivity(post));
    post.foreignId = QStringLiteral("user:admin:to-remove-by-foreign-id");
    // post keeps this second foreign id, and removeActivityByForeignId uses it below.
    feedkit::waitFor(adminTimeline.addActivity(post));
    // A reaction on the first activity, which must stop working once that activity is removed.
    feedkit::waitFor(reader->reactions().add(QStringLiteral("like"), byId.id));

    feedkit::waitFor(adminTimeline.removeActivityById(byId.id));
    feedkit::waitFor(adminTimeline.removeActivityByForeignId(post.foreignId));
    // Removal from the origin reaches the follower's copy, and the reactions go with it.
    for (const Activity &a : feedkit::waitFor(daveTimeline.getEnrichedActivities()).results)
        QVERIFY(a.id != byId.id && a.foreignId != post.foreignId);
    // After removal, reacting to the removed id gives the same code 13 as an activity that never
    // existed.
    QCOMPARE(failure(reader->reactions().add(QStringLiteral("like"), byId.id)).code(), 13);
    QCOMPARE(failure(adminTimeline.removeActivityById(byId.id)).status(), 404);
    // The follower's client on the author's feed is forbidden to remove anything (403), a check
    // distinct from the 404 on the line above.
    QCOMPARE(failure(reader->flatFeed(QStringLiteral("timeline"), admin.id).removeActivityById(byId.id)).status(), 403);
}

// Uploads a generated PNG with progress, reads it back through the file-scoped token as a signed
// and a resized address, then checks refusals and removal.
void TestFeedKit::images() {
    const Member admin = member(QStringLiteral("admin"));
    auto c = client(admin);
    // The XXXXXX part is replaced by QTemporaryFile, and the name keeps the .png suffix the upload
    // sends.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/feedkitXXXXXX.png"));
    QVERIFY(file.open());
    const QByteArray png = testing::pngImage(400, 200);
    file.write(png);
    // Closing flushes the bytes, so the upload reads the complete file from its name.
    file.close();

    // The progress callback keeps only the latest pair, so the checks below see the final report.
    qint64 lastSent = 0, lastTotal = 0;
    const QString url = feedkit::waitFor(c->images().upload(file.fileName(), [&](qint64 sent, qint64 total) {
        lastSent = sent;
        lastTotal = total;
    }));
    // Total counts the multipart form, which is larger than the PNG alone, and the last report has
    // every byte sent.
    QVERIFY(lastTotal > png.size());  // the whole form, file included
    QCOMPARE(lastSent, lastTotal);

    // The timeline reads with the file-scoped token.
    const ImageStorage reader(apiBase(), m_server.apiKey(), admin.fileToken);
    // get answers with a fresh address, and downloading it gives back the uploaded bytes exactly.
    const QString fresh = feedkit::waitFor(reader.get(url));
    int status = 0;
    QCOMPARE(download(fresh, &status), png);
    QCOMPARE(status, 200);
    QImage resized;
    // Processing 400x200 into a 100x100 box keeps the 2:1 shape, giving 100x50.
    QVERIFY(resized.loadFromData(download(feedkit::waitFor(reader.process(url, 100, 100)), &status)));
    QCOMPARE(resized.size(), QSize(100, 50));

    // A tampered address is refused.
    download(QString(fresh).replace(QStringLiteral("Expires="), QStringLiteral("Expires=1")), &status);
    QCOMPARE(status, 403);

    // Upload is refused with 400 for bytes that are not an image even when named PNG, for a PNG
    // sent as text, and get refuses an address outside the service's storage.
    QCOMPARE(failure(c->images().uploadData("not an image", QStringLiteral("a.png"), QStringLiteral("image/png"))).status(), 400);
    QCOMPARE(failure(c->images().uploadData(png, QStringLiteral("a.txt"), QStringLiteral("text/plain"))).status(), 400);
    QCOMPARE(failure(c->images().get(QStringLiteral("https://example.org/x.png"))).status(), 400);

    // After removal both a new get and the address handed out earlier answer 404.
    feedkit::waitFor(c->images().remove(url));
    QCOMPARE(failure(reader.get(url)).status(), 404);
    download(fresh, &status);
    QCOMPARE(status, 404);
}

// Authentication failures: no user set, a damaged token, a wrong API key, the file-only token, and
// a valid token acting on another user's feed.
void TestFeedKit::tokens() {
    const Member alice = member(QStringLiteral("alice"));
    FeedClient noUser(m_server.apiKey(), apiBase());
    // Without setUser the client has no user token, and the service answers 401.
    QCOMPARE(failure(noUser.getUser(alice.id)).status(), 401);

    FeedClient forged(m_server.apiKey(), apiBase());
    FeedUser user;
    user.id = alice.id;
    QString token = alice.feedToken;
    // Dropping the last two characters breaks the token, which fails as 401 with code 3.
    token.chop(2);
    const FeedError bad = failure(forged.setUser(user, token));
    QCOMPARE(bad.status(), 401);
    QCOMPARE(bad.code(), 3);

    FeedClient wrongKey(QStringLiteral("not-the-key"), apiBase());
    // A wrong API key fails with code 2 even with a valid user token.
    QCOMPARE(failure(wrongKey.setUser(user, alice.feedToken)).code(), 2);

    // The file token reaches image storage only.
    FeedClient filesOnly(m_server.apiKey(), apiBase());
    QCOMPARE(failure(filesOnly.setUser(user, alice.fileToken)).status(), 403);

    // A token acts only as its own user, even for a user id that is not its own in the body.
    auto asAlice = client(alice);
    const Member bob = member(QStringLiteral("bob"));
    // The follow names the other member's feed as the follower; the member's own token cannot act
    // for it, and the service gives code 17.
    QCOMPARE(failure(asAlice->flatFeed(QStringLiteral("timeline"), bob.id).follow(asAlice->flatFeed(QStringLiteral("timeline"), alice.id))).code(), 17);
}

// The program's client publishes its current user on a stream: a listener added before setUser
// hears the user once it is set, and a listener added afterwards hears the current user at once.
void TestFeedKit::programClientPublishesUser() {
    const Member alice = member(QStringLiteral("alice"));
    KorviFeedClient c(m_server.apiKey(), apiBase());
    // Both listeners are bound to this context object, which outlives every emission in the test.
    QObject context;
    QStringList early;
    c.currentUserStream().listen(&context, [&](const FeedUser &u) { early << u.id; });
    // Nothing is published before a user is set.
    QVERIFY(early.isEmpty());
    FeedUser user;
    user.id = alice.id;
    const FeedUser stored = feedkit::waitFor(c.setUser(user, alice.feedToken, Json{{"full_name", "Alice"}, {"profile_image", ""}}));
    QCOMPARE(early, QStringList{alice.id});
    QCOMPARE(jsonText(stored.data["username"]), QStringLiteral("alice"));
    QStringList late;
    c.currentUserStream().listen(&context, [&](const FeedUser &u) { late << u.id; });
    // The late listener receives the already-set user as soon as it registers.
    QCOMPARE(late, QStringList{alice.id});
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, enough for networking, signals and
// coroutines without a GUI.
QTEST_GUILESS_MAIN(TestFeedKit)
#include "tst_feedkit.moc"
