// The timeline's loads against the devserver: following the staff on the first load only
// (paged staff query, never oneself), the newest 25 with their writers asked for exactly,
// further pages, failed loads, the newest load winning, and the feed home screen's
// states.

#include "feed_fixture.h"

#include "feed_home_screen_state.h"

#include "feed/feed_formats.h"

// Exercises how a timeline loads against a devserver that is started fresh for each test. It
// covers following missing staff on the first load only; the first page of 25 with one exact query
// for its writers; paging on by id until the end; failed reloads and refreshes; and discarding an
// older load once a newer one has started. The feed home screen's states are also checked. Checks
// come from the server's request log, cleared just before the step under test, which two helpers
// turn into a member's follow requests and their sorted targets.
class FeedTimelineTest : public QObject {
    Q_OBJECT
    FeedFixture f;

    // Only POSTs on this member's own timeline following endpoint.
    QList<Json> follows(const FeedMember &m) {
        return f.requests(QStringLiteral("POST"),
                          QRegularExpression(QStringLiteral("^/api/v1\\.0/feed/timeline/%1/following/?$").arg(m.id())));
    }
    // Sorted, so the comparison does not depend on the order the follows were sent.
    static QStringList targets(const QList<Json> &requests) {
        QStringList out;
        for (const Json &request : requests)
            out << QString::fromStdString(request["body"].value("target", std::string()));
        out.sort();
        return out;
    }

private slots:
    void init() {
        QString error;
        QVERIFY2(f.start(&error), qPrintable(error));
    }
    void cleanup() { f.stop(); }

    // Each row lists the staff names that should be followed: all three for a plain member, two
    // when one is already followed, and the other two for a staff member.
    void firstLoadFollowsMissingStaff_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("alreadyFollowed");  // a staff member followed beforehand
        QTest::addColumn<QStringList>("expected");     // staff user names followed
        QTest::newRow("member follows every staff") << "alice" << "" << QStringList{"admin", "assistant", "support"};
        QTest::newRow("member following one") << "bob" << "support" << QStringList{"admin", "assistant"};
        QTest::newRow("staff never follows itself") << "admin" << "" << QStringList{"assistant", "support"};
    }
    void firstLoadFollowsMissingStaff() {
        QFETCH(QString, username);
        QFETCH(QString, alreadyFollowed);
        QFETCH(QStringList, expected);
        FeedMember &m = f.member(username);
        if (!alreadyFollowed.isEmpty()) {
            FeedMember &staff = f.member(alreadyFollowed);
            // The earlier follow goes straight through the feed API, before the log is cleared.
            feedkit::waitFor(m.feed->flatFeed(QStringLiteral("timeline"), m.id())
                                 .follow(m.feed->flatFeed(QStringLiteral("timeline"), staff.id())));
        }
        QStringList expectedTargets;
        for (const QString &name : expected)
            expectedTargets << QStringLiteral("timeline:") + QString::number(f.h->server.login(name)["userId"].get<qint64>());
        expectedTargets.sort();
        f.h->server.clearRequestLog();

        auto timeline = f.timeline(m, false);
        // With three staff and a page size of 2, the query needs two pages, 2 then 1, and the
        // short second page ends it.
        timeline->setStaffPageSize(2);  // three staff: two pages
        feedkit::waitFor(timeline->start());
        QVERIFY(timeline->loadError().isEmpty());
        QCOMPARE(targets(follows(m)), expectedTargets);
        // Each follow either omits activity_copy_limit or sends 100.
        for (const Json &request : follows(m))
            QCOMPARE(request["body"].value("activity_copy_limit", 100), 100);  // the service's default when absent

        // The staff query: the role filter, paged until a short page.
        QList<Json> staffQueries;
        // The staff query is told apart from writer queries by an "$or" whose first element holds
        // "$and".
        for (const Json &query : f.userQueries())
            if (query["filter_conditions"].contains("$or") && query["filter_conditions"]["$or"][0].contains("$and"))
                staffQueries << query;
        QCOMPARE(staffQueries.size(), 2);
        // The first page's filter equals staffFilter() exactly.
        QCOMPARE(QString::fromStdString(staffQueries[0]["filter_conditions"].dump()),
                 QString::fromStdString(staffFilter().dump()));
        // The second page starts at offset 2, one page size on.
        QCOMPARE(staffQueries[1].value("offset", -1), 2);

        // The staff posts were copied in; later loads follow nobody.
        QVERIFY(timeline->activities()->rowCount() > 0);
        f.h->server.clearRequestLog();
        timeline->reload();
        // Waits for exactly one feed read, so the reload has run. Neither it nor the refresh sends
        // a follow or reads the following list.
        QVERIFY(QTest::qWaitFor([&] { return f.requests("GET", QRegularExpression("enrich/feed")).size() == 1; }, 10000));
        QVERIFY(FeedFixture::waitLoaded(*timeline));
        timeline->refresh();
        QVERIFY(FeedFixture::waitLoaded(*timeline));
        QVERIFY(follows(m).isEmpty());
        QVERIFY(f.requests("GET", QRegularExpression("/following/?$")).isEmpty());
    }

    void newestPageWritersAndNextPages() {
        FeedMember &admin = f.member(QStringLiteral("admin"));
        FeedMember &alice = f.member(QStringLiteral("alice"));
        // 8 demo posts and 30 more: 38 in all.
        QStringList written;
        for (int i = 0; i < 30; ++i)
            written << f.post(admin, QStringLiteral("post %1").arg(i)).id;
        f.h->server.clearRequestLog();
        auto timeline = f.timeline(alice);

        // The first page holds the 25 newest posts, with the last one written on top.
        QCOMPARE(timeline->activities()->rowCount(), 25);
        QCOMPARE(FeedFixture::texts(*timeline).first(), QStringLiteral("post 29"));
        QVERIFY(!timeline->atEnd());
        const QList<Json> reads = f.requests("GET", QRegularExpression("enrich/feed/timeline/" + alice.id()));
        QCOMPARE(reads.size(), 1);
        const Json &query = reads[0]["query"];
        // Query values arrive as strings, so the limit and flags are compared as text.
        QCOMPARE(query.value("limit", std::string()), std::string("25"));
        for (const char *flag : {"withOwnReactions", "withReactionCounts", "withOwnChildren", "withRecentReactions"})
            QVERIFY2(query.value(flag, std::string()) == "true", flag);

        // The writers of this page: admin only (30 newest are admin's), asked once, exactly.
        QList<Json> writerQueries;
        for (const Json &q : f.userQueries())
            if (q["filter_conditions"].contains("id"))
                writerQueries << q;
        // All 25 posts on the page are admin's, so the writers are asked for once, by an exact
        // "$eq" on admin's id.
        QCOMPARE(writerQueries.size(), 1);
        QCOMPARE(QString::fromStdString(writerQueries[0]["filter_conditions"].dump()),
                 QStringLiteral(R"({"id":{"$eq":"%1"}})").arg(admin.id()));
        QCOMPARE(timeline->activities()->cardAt(0)->writerName(), admin.chatUser.name);

        // Scrolling on: older posts after the last, new writers only, same list key.
        const int key = timeline->listKey();
        f.h->server.clearRequestLog();
        // Loads the next page after the last card shown. The 25 newest are "post 29" down to "post
        // 5", so id_lt is written[5].
        feedkit::waitFor(timeline->loadNextPage());
        // 25 plus the 13 remaining makes 38, and the short page marks the end.
        QCOMPARE(timeline->activities()->rowCount(), 38);
        QVERIFY(timeline->atEnd());
        // Appending a page keeps the same list key.
        QCOMPARE(timeline->listKey(), key);
        const QList<Json> page = f.requests("GET", QRegularExpression("enrich/feed/timeline/" + alice.id()));
        QCOMPARE(page.size(), 1);
        QCOMPARE(QString::fromStdString(page[0]["query"].value("id_lt", std::string())), written[5]);
        QStringList asked;
        for (const Json &q : f.userQueries())
            asked << QString::fromStdString(q["filter_conditions"].dump());
        QCOMPARE(asked.size(), 1);
        // Admin is already known, so the second page's writer query leaves admin's id out.
        QVERIFY2(!asked[0].contains(QStringLiteral("\"%1\"").arg(admin.id())), qPrintable(asked[0]));
        QStringList ids;
        for (ActivityCardState *card : timeline->activities()->cards())
            ids << card->activityId();
        // All 38 ids are distinct, so the pages did not overlap.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 38);
        // The end is the end.
        f.h->server.clearRequestLog();
        // At the end, asking for another page sends no read.
        feedkit::waitFor(timeline->loadNextPage());
        QVERIFY(f.requests("GET", QRegularExpression("enrich/feed")).isEmpty());
    }

    // A failed reload shows a message with Reload; a failed pull-to-refresh keeps the list and
    // shows a snack bar.
    void failedLoad_data() {
        QTest::addColumn<bool>("pull");
        QTest::newRow("reload: message and Reload") << false;
        QTest::newRow("pull to refresh: list kept, snack bar") << true;
    }
    void failedLoad() {
        QFETCH(bool, pull);
        FeedMember &alice = f.member(QStringLiteral("alice"));
        auto timeline = f.timeline(alice);
        const QStringList before = FeedFixture::texts(*timeline);
        QVERIFY(!before.isEmpty());
        const int errorsBefore = int(f.h->errorEvents().size());
        // The next chat /users call answers 503, which fails the writers' query and with it the
        // load.
        QVERIFY(f.h->server.failChatCalls(QStringLiteral("/users"), 1, 503));  // the writers' query
        if (pull)
            timeline->refresh();
        else
            timeline->reload();
        QVERIFY(FeedFixture::waitLoaded(*timeline));
        // Either way the list shown before is kept.
        QCOMPARE(FeedFixture::texts(*timeline), before);
        // Only a reload sets loadError; a refresh leaves it empty and shows a snack bar.
        QCOMPARE(timeline->loadError().isEmpty(), pull);
        QCOMPARE(alice.dialogs->snacks.size(), pull ? 1 : 0);
        // The failure still reaches the error events, in both cases.
        QTRY_VERIFY_WITH_TIMEOUT(int(f.h->errorEvents().size()) > errorsBefore, 10000);  // still reported
        // Reload recovers.
        timeline->reload();
        QVERIFY(FeedFixture::waitLoaded(*timeline));
        QVERIFY(timeline->loadError().isEmpty());
    }

    // A refresh is held for 1.5 s while a later reload completes. When the held load ends, it
    // changes neither the list nor its key, and both the loading and refreshing flags end false.
    void newestLoadWins() {
        FeedMember &admin = f.member(QStringLiteral("admin"));
        FeedMember &alice = f.member(QStringLiteral("alice"));
        auto timeline = f.timeline(alice);
        f.post(admin, QStringLiteral("first load sees this"));
        if (!f.faultFeed(QStringLiteral("/api/v1.0/enrich/feed/timeline/") + alice.id(), 1, 0, 1500))
            QSKIP("this devserver has no feed fault injection yet");
        timeline->refresh();  // held 1.5 s
        // Waits until the held read has reached the server, so the older load cannot include the
        // second post.
        QTRY_COMPARE_WITH_TIMEOUT(f.requests("GET", QRegularExpression("enrich/feed")).size() >= 1, true, 5000);
        f.post(admin, QStringLiteral("only the newer load sees this"));
        timeline->reload();
        QTRY_COMPARE_WITH_TIMEOUT(FeedFixture::texts(*timeline).value(0), QStringLiteral("only the newer load sees this"), 10000);
        const int key = timeline->listKey();
        // The older load ends later and changes nothing.
        QTRY_COMPARE_WITH_TIMEOUT(timeline->loadsRunning(), 0, 10000);
        QCOMPARE(FeedFixture::texts(*timeline).value(0), QStringLiteral("only the newer load sees this"));
        QCOMPARE(timeline->listKey(), key);
        // The discarded load leaves no spinner set.
        QVERIFY(!timeline->loading());
        QVERIFY(!timeline->refreshing());
    }

    // The home screen's three states: NoFeed without a feed client, Ready with both clients, and
    // Failed after a rejected feed user, from which Retry reaches Ready.
    void feedHomeStates() {
        // No feed client (after a sign-up): the explanation, no spinner.
        FeedMember &alice = f.member(QStringLiteral("alice"));
        // Services that hold only the chat client give NoFeed and no timeline.
        Scope::Services bare;
        bare.chatClient = alice.chat;
        Scope lone(bare, f.frame->scope);
        FeedHomeScreenState empty;
        empty.setScope(&lone);
        QCOMPARE(empty.status(), FeedHomeScreenState::Status::NoFeed);
        QVERIFY(!empty.timeline());

        // With both users: the timeline, loaded.
        FeedHomeScreenState home;
        home.setScope(alice.scope);
        QTRY_COMPARE_WITH_TIMEOUT(home.status(), FeedHomeScreenState::Status::Ready, 10000);
        QVERIFY(home.timeline());
        QVERIFY(FeedFixture::waitLoaded(*home.timeline()));
        QVERIFY(home.timeline()->activities()->rowCount() > 0);
        // Alice is a member, so the timeline is not in staff mode, and an image reader is set.
        QVERIFY(!home.timeline()->staff());
        QVERIFY(home.timeline()->hasImageReader());

        // A feed user that could not be set: its message and Retry.
        KorviFeedClient *broken = f.h->makeFeedClient(f.h->server.apiKey());
        broken->setParent(f.frame->owner.get());
        feedkit::FeedUser user;
        user.id = alice.id();
        // Setting the user with a bad token throws, which leaves this client without a user.
        QVERIFY_THROWS_EXCEPTION(std::exception, feedkit::waitFor(broken->setUser(user, QStringLiteral("not-a-token"))));
        Scope::Services failing;
        failing.chatClient = alice.chat;
        failing.feedClient = broken;
        // A secure store is present, so Retry can take the token from the stored record.
        failing.secureStore = alice.store;
        Scope failingScope(failing, f.frame->scope);
        FeedHomeScreenState failed;
        failed.setScope(&failingScope);
        QTRY_COMPARE_WITH_TIMEOUT(failed.status(), FeedHomeScreenState::Status::Failed, 10000);
        QVERIFY(!failed.errorText().isEmpty());
        failed.retry();  // the stored record's token works
        QTRY_COMPARE_WITH_TIMEOUT(failed.status(), FeedHomeScreenState::Status::Ready, 10000);
    }
};

// Runs the tests without a GUI application; the moc include is needed for the Q_OBJECT class in
// this file.
QTEST_GUILESS_MAIN(FeedTimelineTest)
#include "tst_feed_timeline.moc"
