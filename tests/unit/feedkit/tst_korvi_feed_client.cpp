// The program's feed layer without a server: the replaying current-user channel, the
// failure path of setUser, and the two activity readings.

#include "feed/activity_functions.h"
#include "feed/korvi_feed_client.h"

#include <feed_error.h>
#include <wait_for.h>

#include <QTimer>
#include <QTest>

using namespace feedkit;

namespace {

// Builds a Reaction that carries only an id and a user id, which is all getReactionsByType needs
// to match one by order and by user.
Reaction reaction(const QString &id, const QString &userId) {
    Reaction r;
    r.id = id;
    r.userId = userId;
    return r;
}

}  // namespace

// Runs without a server: the ReplayingValue tests need only the event loop, and the setUser test
// points the client at a closed loopback port so that the request fails.
class TestKorviFeedClient : public QObject {
    Q_OBJECT
private slots:
    void replayToLateListeners();
    void nothingBeforeFirstResult();
    void nextWaitsForFirstPublication();
    void failedSetUserReachesCallerAndListeners();
    void reactionsByType_data();
    void reactionsByType();
    void attachments_data();
    void attachments();
};

// Publishing twice before anyone listens keeps only the latest value. A new listener gets "second"
// at once and then each later publication, and next() resolves with the value already held
// ("third") instead of waiting for a new one.
void TestKorviFeedClient::replayToLateListeners() {
    ReplayingValue<QString> channel;
    channel.publish(QStringLiteral("first"));
    channel.publish(QStringLiteral("second"));
    QObject context;
    QStringList seen;
    // The callback is tied to context, whose lifetime decides whether it is still called.
    channel.listen(&context, [&](const QString &v) { seen << v; });
    QCOMPARE(seen, QStringList{QStringLiteral("second")});  // latest only, at once
    channel.publish(QStringLiteral("third"));
    QCOMPARE(seen, (QStringList{QStringLiteral("second"), QStringLiteral("third")}));
    QCOMPARE(feedkit::waitFor(channel.next()), QStringLiteral("third"));
}

// On a channel without a result, listen calls neither the value nor the error callback. A listener
// whose context object was destroyed is dropped, so the later publication reaches only the
// surviving callback, once.
void TestKorviFeedClient::nothingBeforeFirstResult() {
    ReplayingValue<QString> channel;
    QObject context;
    int calls = 0;
    channel.listen(&context, [&](const QString &) { ++calls; }, [&](std::exception_ptr) { ++calls; });
    QCOMPARE(calls, 0);
    QVERIFY(!channel.hasResult());
    {
        QObject gone;
        int goneCalls = 0;
        channel.listen(&gone, [&](const QString &) { ++goneCalls; });
    }
    channel.publish(QStringLiteral("x"));  // a destroyed listener's context is not called
    QCOMPARE(calls, 1);
}

// With no result yet, next() stays pending until the timer publishes 7 after 10 ms. waitFor has to
// let the event loop run for that timer to fire, and parenting the timer to channel keeps it from
// outliving the channel.
void TestKorviFeedClient::nextWaitsForFirstPublication() {
    ReplayingValue<int> channel;
    QTimer::singleShot(10, &channel, [&] { channel.publish(7); });
    QCOMPARE(feedkit::waitFor(channel.next()), 7);
}

// A failing setUser rejects its own future with a FeedError, and the same failure is published on
// currentUserStream. A listener added before the call sees it once, one added afterwards gets it
// replayed, and next() rethrows it.
void TestKorviFeedClient::failedSetUserReachesCallerAndListeners() {
    // Nothing listens on this port: the call fails at the network level.
    KorviFeedClient client(QStringLiteral("key"), QUrl(QStringLiteral("http://127.0.0.1:9/api/")));
    QObject context;
    int early = 0;
    client.currentUserStream().listen(&context, [](const FeedUser &) { QFAIL("no user expected"); },
                                      [&](std::exception_ptr) { ++early; });
    FeedUser user;
    user.id = QStringLiteral("10000101");
    bool callerSaw = false;
    try {
        feedkit::waitFor(client.setUser(user, QStringLiteral("token")));
    } catch (const FeedError &e) {
        // Only FeedError is caught here, so any other exception type fails the test, and callerSaw
        // becomes true only for the name "NetworkError".
        callerSaw = e.exceptionName() == QLatin1String("NetworkError");
    }
    QVERIFY(callerSaw);
    // The early listener's error callback has run exactly once by the time the caller's waitFor
    // returns.
    QCOMPARE(early, 1);
    int late = 0;
    client.currentUserStream().listen(&context, [](const FeedUser &) { QFAIL("no user expected"); },
                                      [&](std::exception_ptr e) {
                                          try {
                                              // An exception_ptr can only be inspected by
                                              // rethrowing it, and only FeedError is caught, so a
                                              // stored error of another type escapes the callback.
                                              std::rethrow_exception(e);
                                          } catch (const FeedError &) {
                                              ++late;
                                          }
                                      });
    QCOMPARE(late, 1);
    // On a channel that holds an error, next() resolves with that error instead of waiting.
    QVERIFY_THROWS_EXCEPTION(FeedError, feedkit::waitFor(client.currentUserStream().next()));
}

// An empty userId asks for the first reaction of the kind, and a given userId asks for that user's
// first one. "edit" has no group, and "comment" has a group with no reactions; both give nothing.
void TestKorviFeedClient::reactionsByType_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("expected");  // empty: none
    QTest::newRow("first of kind") << "like" << "" << "r1";
    QTest::newRow("first by user") << "like" << "u2" << "r2";
    QTest::newRow("user without one") << "like" << "u9" << "";
    QTest::newRow("absent kind") << "edit" << "" << "";
    QTest::newRow("empty kind list") << "comment" << "" << "";
}

void TestKorviFeedClient::reactionsByType() {
    QFETCH(QString, kind);
    QFETCH(QString, userId);
    QFETCH(QString, expected);
    ReactionsByKind reactions;
    // "like" holds r1 by u1 and then r2 by u2, so the first of the kind is r1 and u2's is r2.
    reactions.groups.push_back({QStringLiteral("like"), {reaction(QStringLiteral("r1"), QStringLiteral("u1")),
                                                         reaction(QStringLiteral("r2"), QStringLiteral("u2"))}});
    reactions.groups.push_back({QStringLiteral("comment"), {}});
    const auto found = getReactionsByType(reactions, kind, userId);
    // An empty expected id stands for no result, and an empty optional is compared as an empty
    // string.
    QCOMPARE(found ? found->id : QString(), expected);
    // Without any groups, every row finds nothing.
    QVERIFY(!getReactionsByType(ReactionsByKind{}, kind, userId));
}

// Only entries whose type is "image" count, kept in their original order. Non-object entries such
// as "junk" and 3 are skipped, and an attachments value that is not a list, or is absent, gives no
// result.
void TestKorviFeedClient::attachments_data() {
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QStringList>("urls");  // empty: none
    QTest::newRow("images kept in order") << QByteArray(R"({"attachments":[{"url":"a","type":"image"},{"url":"v","type":"video"},{"url":"b","type":"image"}]})")
                                          << QStringList{"a", "b"};
    QTest::newRow("no images") << QByteArray(R"({"attachments":[{"url":"v","type":"video"},"junk",3]})") << QStringList{};
    QTest::newRow("not a list") << QByteArray(R"({"attachments":{"url":"a","type":"image"}})") << QStringList{};
    QTest::newRow("absent") << QByteArray(R"({"tweet":"x"})") << QStringList{};
}

void TestKorviFeedClient::attachments() {
    QFETCH(QByteArray, extra);
    QFETCH(QStringList, urls);
    Activity activity;
    activity.extraData = Json::parse(extra.toStdString());
    const auto found = getActivityAttachments(activity);
    // When nothing is found the result is an empty optional rather than an empty list, so its
    // presence must match a non-empty expected list.
    QCOMPARE(found.has_value(), !urls.isEmpty());
    QStringList got;
    // value_or turns the empty rows into an empty list, so the loop runs zero times.
    for (const Json &item : found.value_or(QList<Json>{}))
        got << QString::fromStdString(item["url"].get<std::string>());
    QCOMPARE(got, urls);
}

QTEST_GUILESS_MAIN(TestKorviFeedClient)
#include "tst_korvi_feed_client.moc"
