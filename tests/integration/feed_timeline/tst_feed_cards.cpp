// The cards against the devserver: likes (debounced, never below zero, restored on
// failure, sent before a reload), pictures (read once then taken from the cache, in the
// post's order), edits shown in place of the post, writers matched exactly, and the
// staff's edit and delete operations.

#include "feed_fixture.h"

#include <image_cache.h>

#include <QElapsedTimer>

// Drives activity cards on a timeline against a devserver that init starts fresh for each test and
// cleanup stops. A typical test posts as admin through the fixture, loads a timeline for another
// member, finds the card by activity id and clears the server's request log. It then acts on the
// card and checks two things: the card's own state, and the requests the server logged or the
// reactions the feed service lists. The helpers turn that log into counts of like toggles and
// picture reads, and turn a card's images into a short ordered key string. Clearing the log only
// after setup matters: the post, the first load and any pre-fetch would otherwise inflate every
// count.
class FeedCardsTest : public QObject {
    Q_OBJECT
    FeedFixture f;

    // A like goes out as a POST to the reaction collection (optional trailing slash, nothing after
    // it), and an unlike as a DELETE on a path below reaction/. Adding both lists therefore counts
    // every toggle sent since the log was last cleared.
    QList<Json> likeCalls() {
        return f.requests(QStringLiteral("POST"), QRegularExpression(QStringLiteral("^/api/v1\\.0/reaction/?$"))) +
               f.requests(QStringLiteral("DELETE"), QRegularExpression(QStringLiteral("^/api/v1\\.0/reaction/")));
    }
    // Reactions of `kind` on the activity, as the service lists them.
    int reactionCount(FeedMember &reader, const QString &activityId, const QString &kind) {
        // Asks the service for up to 25 reactions of that kind on the activity, and waitFor blocks
        // until the answer arrives. A count above 25 would show as 25, which the tests never
        // reach.
        return int(feedkit::waitFor(reader.feed->reactions().filter(QStringLiteral("activity_id"), activityId, kind, 25))
                       .results.size());
    }
    // Image reads (fresh addresses) asked for these stored addresses.
    int readsOf(const QStringList &stored) {
        // Each image read is a GET on the images endpoint carrying the stored address in its "url"
        // query field. A read counts only when that field matches one of the given addresses
        // exactly, so reads of other pictures never add to it.
        int reads = 0;
        for (const Json &request : f.requests("GET", QRegularExpression("^/api/v1\\.0/images/?$")))
            reads += stored.contains(QString::fromStdString(request["query"].value("url", std::string()))) ? 1 : 0;
        return reads;
    }
    // Gives, in the card's image order, each picture's last path segment without its query string,
    // prefixed "file:" for a locally cached one and "net:" otherwise, e.g. "net:a file:b net:c".
    // The order is checked along with the sources.
    static QString imageKeys(ActivityCardState *card) {
        QStringList out;
        for (const ActivityCardState::Image &image : card->imageList())
            out << (image.local ? QStringLiteral("file:") : QStringLiteral("net:")) + image.cacheKey.section('/', -1).section('?', 0, 0);
        return out.join(' ');
    }

private slots:
    // A devserver that fails to start fails the test, and the fixture's message is shown.
    void init() {
        QString error;
        QVERIFY2(f.start(&error), qPrintable(error));
    }
    void cleanup() { f.stop(); }

    // Each character of "taps" is played in order, and countsShown records the count only after
    // each L. For example, "LFL" gives 1, then a flush sends the like, then 0, and the final flush
    // sends the unlike: two calls, ending unliked.
    void likes_data() {
        QTest::addColumn<QString>("taps");  // L: tap, F: flush now, R: reload
        QTest::addColumn<bool>("likedAfter");
        QTest::addColumn<QString>("countsShown");  // the count after each tap
        QTest::addColumn<int>("calls");
        QTest::newRow("one tap likes once") << "L" << true << "1" << 1;
        QTest::newRow("two taps send nothing") << "LL" << false << "1,0" << 0;
        QTest::newRow("three taps send one like") << "LLL" << true << "1,0,1" << 1;
        QTest::newRow("like then unlike, sent apart") << "LFL" << false << "1,0" << 2;
        QTest::newRow("a waiting like survives a reload") << "LR" << true << "1" << 1;
    }
    void likes() {
        QFETCH(QString, taps);
        QFETCH(bool, likedAfter);
        QFETCH(QString, countsShown);
        QFETCH(int, calls);
        FeedMember &admin = f.member(QStringLiteral("admin"));
        FeedMember &alice = f.member(QStringLiteral("alice"));
        const feedkit::Activity post = f.post(admin, QStringLiteral("like me"));
        // A long wait: only flushes and reloads send within the test.
        auto timeline = f.timeline(alice, true, 60000);
        // The card is looked up by post id and is null if the post is not in the loaded page.
        ActivityCardState *card = FeedFixture::cardOf(*timeline, post.id);
        QVERIFY(card);
        QCOMPARE(card->likeCount(), 0);
        // Cleared after the post and the first load, so likeCalls covers only the taps and flushes
        // below.
        f.h->server.clearRequestLog();
        QStringList shown;
        for (QChar step : taps) {
            if (step == 'L') {
                card->likeOperate();
                // The count is read right after the tap, before any request, so it shows the
                // card's immediate update.
                shown << QString::number(card->likeCount());
            } else if (step == 'F') {
                feedkit::waitFor(card->flushLike());
            } else {
                // A reload replaces the cards, so the old pointer is looked up again. The "LR" row
                // expects the waiting like to be sent and not lost: one call, liked afterwards.
                timeline->reload();
                QVERIFY(FeedFixture::waitLoaded(*timeline));
                card = FeedFixture::cardOf(*timeline, post.id);
                QVERIFY(card);
            }
        }
        QCOMPARE(shown.join(','), countsShown);
        // With a 60 s wait nothing leaves on its own during the test, so this flush sends whatever
        // still waits. In "LL" the net state equals the service's, and nothing is sent.
        feedkit::waitFor(card->flushLike());
        QCOMPARE(likeCalls().size(), calls);
        QCOMPARE(card->liked(), likedAfter);
        // The service holds exactly one like, or none, so repeated taps never stored a duplicate.
        QCOMPARE(reactionCount(alice, post.id, QStringLiteral("like")), likedAfter ? 1 : 0);
        // A fresh load shows what the service holds.
        timeline->reload();
        QVERIFY(FeedFixture::waitLoaded(*timeline));
        card = FeedFixture::cardOf(*timeline, post.id);
        QCOMPARE(card->liked(), likedAfter);
        QCOMPARE(card->likeCount(), likedAfter ? 1 : 0);
    }

    // Builds the timeline directly, without the fixture's long wait, so the card uses its own
    // debounce. likePending stays true until the send. The elapsed time is checked against 5 s
    // from below, and the 10 s try timeout bounds it from above.
    void likeDebounceIsFiveSeconds() {
        FeedMember &alice = f.member(QStringLiteral("alice"));
        auto timeline = std::make_unique<TimelineScreenState>(alice.feedUser, alice.chatUser, alice.scope);
        feedkit::waitFor(timeline->start());
        // Takes the first card, relying on the devserver's existing posts being loaded.
        ActivityCardState *card = timeline->activities()->cardAt(0);
        QVERIFY(card);
        // Cleared after the load, so the single expected call is the debounced like.
        f.h->server.clearRequestLog();
        QElapsedTimer clock;
        clock.start();
        card->likeOperate();
        QTRY_VERIFY_WITH_TIMEOUT(!card->likePending(), 10000);
        QVERIFY2(clock.elapsed() >= 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(likeCalls().size(), 1);
    }

    // Both directions: a failing like and a failing unlike.
    void failedLikeRestores_data() {
        QTest::addColumn<bool>("wasLiked");
        QTest::newRow("like fails") << false;
        QTest::newRow("unlike fails") << true;
    }
    void failedLikeRestores() {
        QFETCH(bool, wasLiked);
        FeedMember &admin = f.member(QStringLiteral("admin"));
        FeedMember &alice = f.member(QStringLiteral("alice"));
        const feedkit::Activity post = f.post(admin, QStringLiteral("fragile"));
        // The like is added straight through the feed API, so the card loads already liked.
        if (wasLiked)
            feedkit::waitFor(alice.feed->reactions().add(QStringLiteral("like"), post.id, Json::object(), alice.id()));
        auto timeline = f.timeline(alice, true, 60000);
        ActivityCardState *card = FeedFixture::cardOf(*timeline, post.id);
        QVERIFY(card);
        QCOMPARE(card->liked(), wasLiked);
        // Makes the next reaction request fail with status 500. A devserver without this support
        // returns false, and the test is skipped instead of failing.
        if (!f.faultFeed(QStringLiteral("/api/v1.0/reaction"), 1, 500))
            QSKIP("this devserver has no feed fault injection yet");
        card->likeOperate();
        // The tap flips the card at once, before the failed request.
        QCOMPARE(card->liked(), !wasLiked);
        feedkit::waitFor(card->flushLike());
        // After the failure, the shown state, the state known from the server and the count all
        // return to the earlier value, and a single snack bar is shown.
        QCOMPARE(card->liked(), wasLiked);
        QCOMPARE(card->likedOnServer(), wasLiked);
        QCOMPARE(card->likeCount(), wasLiked ? 1 : 0);
        QCOMPARE(alice.dialogs->snacks.size(), 1);
        // The server state is known again: a new tap sends.
        card->likeOperate();
        feedkit::waitFor(card->flushLike());
        QCOMPARE(reactionCount(alice, post.id, QStringLiteral("like")), wasLiked ? 0 : 1);
    }

    // Three stored pictures are posted; the middle one is fetched first into a disk cache in a
    // temporary directory. On the first load only the other two are read from the service, giving
    // "net file net" and two reads. The network ones are then fetched through the cache as the
    // gallery would, so a reload finds all three as files and reads nothing.
    void picturesReadOnceThenCached() {
        FeedMember &admin = f.member(QStringLiteral("admin"));
        FeedMember &alice = f.member(QStringLiteral("alice"));
        const QStringList stored{f.storeImage(admin, 1), f.storeImage(admin, 2), f.storeImage(admin, 3)};
        const feedkit::Activity post = f.post(admin, QStringLiteral("three pictures"), FeedFixture::attachmentsOf(stored));
        QTemporaryDir cacheDir;
        platform::ImageCache::Options options;
        options.diskDirectory = cacheDir.path();
        platform::ImageCache cache(options);
        // Loads a picture at 64x64 through the cache and waits up to 10 s. Success means the load
        // finished with an empty error string.
        auto fetch = [&](const QString &url) {
            auto load = cache.load(QUrl(url), QSize(64, 64));
            return QTest::qWaitFor([&] { return load->isFinished(); }, 10000) && load->errorString().isEmpty();
        };
        // The middle picture was seen before.
        QVERIFY(fetch(stored[1]));

        auto timeline = f.timeline(alice, false);
        // Maps a card's cache key to a file in the same cache. It is set before start, so the
        // first load already uses it.
        timeline->setCachedFileLookup([&](const QString &key) { return cache.cachedFile(QUrl(key)); });
        // Cleared after the pre-fetch, so that read is not counted.
        f.h->server.clearRequestLog();
        feedkit::waitFor(timeline->start());
        ActivityCardState *card = FeedFixture::cardOf(*timeline, post.id);
        QVERIFY(card);
        QTRY_VERIFY_WITH_TIMEOUT(card->imagesReady(), 10000);
        auto name = [](const QString &url) { return url.section('/', -1).section('?', 0, 0); };
        QCOMPARE(imageKeys(card), QStringLiteral("net:%1 file:%2 net:%3").arg(name(stored[0]), name(stored[1]), name(stored[2])));
        // Two reads: the first and third pictures. The middle one came from the cached file.
        QCOMPARE(readsOf(stored), 2);
        // The network pictures are fetched by the source the card gives them, which is what lets
        // the reload below see all three as files.
        for (const ActivityCardState::Image &image : card->imageList()) {
            QVERIFY(stored.contains(image.cacheKey));  // the decoded stored address, not the fresh one
            if (!image.local)
                QVERIFY(fetch(image.source));  // as the gallery shows it
        }

        // The next load reads no picture from the service.
        f.h->server.clearRequestLog();
        timeline->reload();
        QVERIFY(FeedFixture::waitLoaded(*timeline));
        card = FeedFixture::cardOf(*timeline, post.id);
        QTRY_VERIFY_WITH_TIMEOUT(card->imagesReady(), 10000);
        QCOMPARE(imageKeys(card), QStringLiteral("file:%1 file:%2 file:%3").arg(name(stored[0]), name(stored[1]), name(stored[2])));
        QCOMPARE(readsOf(stored), 0);
    }

    // The first stored picture is removed before the post is made, so its read fails. The card
    // drops only that picture, keeps the other, and still becomes ready.
    void failedPictureReadDropsOnlyThatPicture() {
        FeedMember &admin = f.member(QStringLiteral("admin"));
        FeedMember &alice = f.member(QStringLiteral("alice"));
        const QStringList stored{f.storeImage(admin, 4), f.storeImage(admin, 5)};
        // The first was deleted from the storage since.
        feedkit::waitFor(admin.feed->images().remove(stored[0]));
        // The post's attachments still name both addresses, the removed one included.
        const feedkit::Activity post = f.post(admin, QStringLiteral("one gone"), FeedFixture::attachmentsOf(stored));
        auto timeline = f.timeline(alice);
        ActivityCardState *card = FeedFixture::cardOf(*timeline, post.id);
        QTRY_VERIFY_WITH_TIMEOUT(card->imagesReady(), 10000);
        // One image is left, and its key is the second stored address.
        QCOMPARE(card->imageList().size(), 1);
        QCOMPARE(card->imageList()[0].cacheKey, stored[1]);
    }

    // An "edit" reaction carrying a new "tweet" and an empty "img" list replaces both the text and
    // the pictures on the card. Alice is a member, so she gets neither edit nor delete.
    void cardShowsEditAndWriter() {
        FeedMember &admin = f.member(QStringLiteral("admin"));
        FeedMember &alice = f.member(QStringLiteral("alice"));
        const QStringList stored{f.storeImage(admin, 6)};
        const feedkit::Activity post = f.post(admin, QStringLiteral("original"), FeedFixture::attachmentsOf(stored));
        // The edit's data carries the new text under "tweet" and the pictures under "img"; it is
        // added as admin.
        feedkit::waitFor(admin.feed->reactions().add(QStringLiteral("edit"), post.id,
                                                     Json{{"tweet", "edited"}, {"img", Json::array()}}, admin.id()));
        auto timeline = f.timeline(alice);
        ActivityCardState *card = FeedFixture::cardOf(*timeline, post.id);
        QVERIFY(card);
        QCOMPARE(card->text(), QStringLiteral("edited"));
        QVERIFY(!card->hasImages());  // the edit's empty "img" wins
        // The writer is resolved to the chat user's display name.
        QCOMPARE(card->writerName(), admin.chatUser.name);
        // Only the prefix is compared, since the formatted time depends on the current clock.
        QVERIFY(card->postedOn().startsWith(QStringLiteral("Posted on ")));
        QVERIFY(!card->canEdit());
        QVERIFY(!card->canDelete());
    }

    void writerMatchedExactly() {
        // The member's own id is a prefix of nobody's here, so build the case from users:
        // a writer list holding "4" must not claim "SU:42".
        chatkit::User four;
        four.id = QStringLiteral("4");
        four.name = QStringLiteral("Four");
        feedkit::Activity activity;
        activity.id = QStringLiteral("a");
        activity.actor.text = QStringLiteral("SU:42");
        activity.time = QDateTime::currentDateTimeUtc();
        // No server is involved: a card is built directly from an activity, a writer list and a
        // default context.
        auto context = std::make_shared<ActivityCardContext>();
        // With only "4" in the list, nothing matches "SU:42", so both name and id fall back to the
        // actor text as it stands.
        ActivityCardState card(activity, {four}, context);
        QCOMPARE(card.writerName(), QStringLiteral("SU:42"));
        QCOMPARE(card.writerId(), QStringLiteral("SU:42"));
        chatkit::User fortyTwo = four;
        fortyTwo.id = QStringLiteral("42");
        fortyTwo.name = QStringLiteral("Forty-two");
        // Once "42" is in the list, its exact match supplies the name.
        ActivityCardState matched(activity, {four, fortyTwo}, context);
        QCOMPARE(matched.writerName(), QStringLiteral("Forty-two"));
    }

    // Editing twice as admin updates the one edit reaction, so the count stays at 1. Support's
    // edit adds a second reaction of its own, and the newest one is what a reload shows.
    void editTwiceKeepsOneReaction() {
        FeedMember &admin = f.member(QStringLiteral("admin"));
        FeedMember &support = f.member(QStringLiteral("support"));
        const feedkit::Activity post = f.post(admin, QStringLiteral("to be edited"));
        auto adminTimeline = f.timeline(admin);
        // QVERIFY inside a lambda only returns from the lambda, which is why each call below is
        // followed by a check of currentTestFailed.
        auto editAs = [&](TimelineScreenState &timeline, const QString &text) {
            ActivityCardState *card = FeedFixture::cardOf(timeline, post.id);
            QVERIFY(card && card->canEdit());
            card->edit();
            AddActivityDialogState *editor = FeedFixture::waitForEditor(timeline);
            QVERIFY(editor);
            QVERIFY(editor->editing());
            editor->setText(text);
            editor->send();
            // While the list reloads, cardOf can be null for a moment, so an empty string stands
            // in until the card comes back with the new text.
            QTRY_COMPARE_WITH_TIMEOUT(FeedFixture::cardOf(timeline, post.id) ? FeedFixture::cardOf(timeline, post.id)->text()
                                                                              : QString(), text, 10000);
        };
        editAs(*adminTimeline, QStringLiteral("first edit"));
        QVERIFY(!QTest::currentTestFailed());
        editAs(*adminTimeline, QStringLiteral("second edit"));
        QVERIFY(!QTest::currentTestFailed());
        // Counts every edit reaction on the post, whoever wrote it.
        QCOMPARE(reactionCount(admin, post.id, QStringLiteral("edit")), 1);

        // A colleague cannot change admin's edit: an own one is added and shown.
        auto supportTimeline = f.timeline(support);
        ActivityCardState *card = FeedFixture::cardOf(*supportTimeline, post.id);
        QVERIFY(card);
        QCOMPARE(card->text(), QStringLiteral("second edit"));
        // The post belongs to admin, so support may edit but not delete.
        QVERIFY(!card->canDelete());  // not support's post
        editAs(*supportTimeline, QStringLiteral("colleague's edit"));
        // Support's edit is a new reaction next to admin's.
        QCOMPARE(reactionCount(admin, post.id, QStringLiteral("edit")), 2);
        adminTimeline->reload();
        QVERIFY(FeedFixture::waitLoaded(*adminTimeline));
        QCOMPARE(FeedFixture::cardOf(*adminTimeline, post.id)->text(), QStringLiteral("colleague's edit"));
    }

    // One row answers the confirmation with OK, the other with Cancel.
    void deleteAsksFirst_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK deletes") << true;
        QTest::newRow("Cancel keeps") << false;
    }
    void deleteAsksFirst() {
        QFETCH(bool, confirm);
        FeedMember &admin = f.member(QStringLiteral("admin"));
        const feedkit::Activity post = f.post(admin, QStringLiteral("short-lived"));
        auto timeline = f.timeline(admin);
        ActivityCardState *card = FeedFixture::cardOf(*timeline, post.id);
        QVERIFY(card && card->canDelete());
        // The fixture's dialogs answer the next confirmation with this value and record its text.
        admin.dialogs->confirmAnswer = confirm;
        f.h->server.clearRequestLog();
        feedkit::waitFor(timeline->deleteActivity(card->activity()));
        // The prompt is recorded as its text and its buttons joined by " | ", and exactly one is
        // asked.
        QCOMPARE(admin.dialogs->confirms,
                 QStringList{QStringLiteral("Are you sure you want to delete this activity? | OK | Cancel")});
        QVERIFY(FeedFixture::waitLoaded(*timeline));
        // The card is gone only when the delete was confirmed.
        QCOMPARE(FeedFixture::cardOf(*timeline, post.id) == nullptr, confirm);
        // Confirming sends exactly one DELETE on the timeline feed; cancelling sends none.
        QCOMPARE(f.requests("DELETE", QRegularExpression("/feed/timeline/")).size(), confirm ? 1 : 0);

        // A member's timeline never deletes, and asks nothing.
        FeedMember &alice = f.member(QStringLiteral("alice"));
        // For a member, the delete, edit and add flows do nothing: no question is asked, no editor
        // opens and no DELETE of any kind is sent.
        auto member = f.timeline(alice);
        ActivityCardState *memberCard = member->activities()->cardAt(0);
        QVERIFY(memberCard && !memberCard->canDelete() && !memberCard->canEdit());
        f.h->server.clearRequestLog();
        feedkit::waitFor(member->deleteActivity(memberCard->activity()));
        feedkit::waitFor(member->editActivity(memberCard->activity()));
        feedkit::waitFor(member->addFlow());
        QVERIFY(alice.dialogs->confirms.isEmpty());
        QVERIFY(!member->editor());
        QVERIFY(f.requests("DELETE", QRegularExpression(".")).isEmpty());
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(FeedCardsTest)
#include "tst_feed_cards.moc"
