// Decoding of the feed service's answers: the actor forms, reactions by kind, extra data,
// times, and the failures a malformed or error answer must turn into.

#include <feed_decode.h>

#include <QTest>
#include <QTimeZone>

// The text of a JSON string value (or the JSON itself), for readable comparisons.
[[maybe_unused]] static QString jsonText(const nlohmann::ordered_json &value) {
    // String values are unwrapped so "ada" compares without its JSON quotes; any other value is
    // compared as its dump.
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

using namespace feedkit;

class TestFeedDecode : public QObject {
    Q_OBJECT
private slots:
    void enrichedActivity();
    void actorForms_data();
    void actorForms();
    void malformed_data();
    void malformed();
    void errorBodies_data();
    void errorBodies();
};

void TestFeedDecode::enrichedActivity() {
    // One activity with a user object as actor, a time with no zone suffix, three fields the
    // service does not define, and reaction groups where edit precedes like.
    const QByteArray body = R"({"results":[{
        "id":"a1","actor":{"id":"7","data":{"username":"ada"},"created_at":"2024-01-01T00:00:00.000000Z","updated_at":"2024-01-01T00:00:00.000000Z"},
        "verb":"post","object":"1","foreign_id":"user:ada:x","time":"2024-05-01T10:00:00.250000",
        "target":"","origin":"timeline:7","to":[],
        "tweet":"hello","attachments":[{"url":"u","type":"image"}],"score":1.5,
        "latest_reactions":{"edit":[{"id":"r2","kind":"edit","activity_id":"a1","user_id":"7","parent":"",
            "data":{"tweet":"edited"},"created_at":"2024-05-01T10:00:02.000000Z","updated_at":"2024-05-01T10:00:02.000000Z",
            "target_feeds":[],"user":{"id":"7","data":{}},"children_counts":{"like":2},"latest_children":{},"own_children":{}}],
          "like":[{"id":"r1","kind":"like","activity_id":"a1","user_id":"9","data":{}}]},
        "latest_reactions_extra":{"like":{"next":""}},
        "own_reactions":{"like":[{"id":"r1","kind":"like","activity_id":"a1","user_id":"9","data":{}}]},
        "reaction_counts":{"like":3,"edit":1},"duration":"1ms"}],"next":"/api/v1.0/enrich/feed/timeline/9/?id_lt=a1","duration":"2ms"})";
    const ActivitiesPage page = decode::activities(body);
    // results is compared with a size_t count.
    QCOMPARE(page.results.size(), size_t(1));
    QCOMPARE(page.next, QStringLiteral("/api/v1.0/enrich/feed/timeline/9/?id_lt=a1"));
    const Activity &a = page.results.front();
    QCOMPARE(a.actor.kind, ActivityActor::Kind::User);
    QCOMPARE(a.actor.id(), QStringLiteral("7"));
    QCOMPARE(jsonText(a.actor.user.data["username"]), QStringLiteral("ada"));
    // The time has no zone suffix yet decodes as UTC, and 250000 microseconds become 250
    // milliseconds.
    QCOMPARE(a.time, QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 250), QTimeZone::utc()));
    // origin is optional, so an absent one would compare as an empty string.
    QCOMPARE(a.origin.value_or(QString()), QStringLiteral("timeline:7"));
    // Fields the service does not define stay, in order; its own bookkeeping does not.
    QCOMPARE(QString::fromStdString(a.extraData.dump()),
             QStringLiteral(R"({"tweet":"hello","attachments":[{"url":"u","type":"image"}],"score":1.5})"));
    QCOMPARE(a.reactionCounts.value(QStringLiteral("like")), 3);
    QCOMPARE(a.latestReactions.groups.size(), size_t(2));
    // Groups keep the body's order, edit before like, not alphabetical order.
    QCOMPARE(a.latestReactions.groups[0].kind, QStringLiteral("edit"));  // service order kept
    // of() is dereferenced without a check because the edit group is known to exist in this body.
    const Reaction &edit = a.latestReactions.of(QStringLiteral("edit"))->front();
    QCOMPARE(jsonText(edit.data["tweet"]), QStringLiteral("edited"));
    QCOMPARE(edit.childrenCounts.value(QStringLiteral("like")), 2);
    QVERIFY(edit.user.has_value());
    QCOMPARE(a.ownReactions.of(QStringLiteral("like"))->front().userId, QStringLiteral("9"));
    // own_reactions holds only likes, so asking for edits yields null.
    QVERIFY(!a.ownReactions.of(QStringLiteral("edit")));
}

void TestFeedDecode::actorForms_data() {
    QTest::addColumn<QByteArray>("actor");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");
    // A string actor is Text, and its id is the whole string, prefix included.
    QTest::newRow("reference text") << QByteArray(R"("SU:42")") << int(ActivityActor::Kind::Text) << "SU:42" << "SU:42";
    QTest::newRow("plain text") << QByteArray(R"("alice")") << int(ActivityActor::Kind::Text) << "alice" << "alice";
    // A user object takes its id from the object and leaves text empty.
    QTest::newRow("user object") << QByteArray(R"({"id":"42","data":{}})") << int(ActivityActor::Kind::User) << "42" << "";
    // An error object is Unresolved: the id comes from "id" and the text from "reference".
    QTest::newRow("unresolved") << QByteArray(R"({"error":"ReferenceNotFound","reference":"SU:42","id":"42"})")
                                << int(ActivityActor::Kind::Unresolved) << "42" << "SU:42";
}

void TestFeedDecode::actorForms() {
    QFETCH(QByteArray, actor);
    // Each row's actor JSON is spliced into a minimal activity body.
    const Activity a = decode::activity(R"({"id":"a","verb":"post","object":"1","actor":)" + actor + "}");
    QFETCH(int, kind);
    QFETCH(QString, id);
    QFETCH(QString, text);
    QCOMPARE(int(a.actor.kind), kind);
    QCOMPARE(a.actor.id(), id);
    QCOMPARE(a.actor.text, text);
}

void TestFeedDecode::malformed_data() {
    QTest::addColumn<QByteArray>("body");
    // Each body must be rejected, whether it is not JSON, cut short, or JSON of the wrong shape at
    // any level.
    QTest::newRow("not json") << QByteArray("<html>bad gateway</html>");
    QTest::newRow("truncated") << QByteArray(R"({"results":[{"id":"a")");
    QTest::newRow("results not a list") << QByteArray(R"({"results":{}})");
    QTest::newRow("no results") << QByteArray(R"({"next":""})");
    QTest::newRow("activity without id") << QByteArray(R"({"results":[{"verb":"post"}]})");
    QTest::newRow("actor a number") << QByteArray(R"({"results":[{"id":"a","actor":5}]})");
    QTest::newRow("reaction list an object") << QByteArray(R"({"results":[{"id":"a","own_reactions":{"like":{}}}]})");
}

void TestFeedDecode::malformed() {
    QFETCH(QByteArray, body);
    try {
        decode::activities(body);
        // Reaching this line means no exception was thrown.
        QFAIL("a malformed answer was accepted");
    } catch (const FeedError &e) {
        QCOMPARE(e.exceptionName(), QStringLiteral("InvalidResponse"));
        // Status 0 marks a failure found while decoding, not one reported by HTTP.
        QCOMPARE(e.status(), 0);
    }
}

void TestFeedDecode::errorBodies_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("exception");
    QTest::addColumn<QString>("detail");
    // A full service error body supplies code, exception name and detail.
    QTest::newRow("service error") << 404
        << QByteArray(R"({"code":16,"detail":"user bob does not exist","duration":"0.10ms","exception":"DoesNotExistException","status_code":404})")
        << 16 << "DoesNotExistException" << "user bob does not exist";
    // "message" stands in for a missing detail, and a missing exception name becomes HttpError.
    QTest::newRow("message instead of detail") << 429 << QByteArray(R"({"code":9,"message":"slow down"})")
        << 9 << "HttpError" << "slow down";
    // A body that is not JSON gives code -1 and the fallback detail.
    QTest::newRow("not json") << 502 << QByteArray("Bad Gateway") << -1 << "HttpError" << "fallback";
    // JSON that is not an object is treated the same as no JSON.
    QTest::newRow("json list") << 500 << QByteArray("[1]") << -1 << "HttpError" << "fallback";
}

void TestFeedDecode::errorBodies() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const FeedError e = decode::error(status, body, QStringLiteral("fallback"));
    // The HTTP status is passed through in every row, whatever the body holds.
    QCOMPARE(e.status(), status);
    QFETCH(int, code);
    QFETCH(QString, exception);
    QFETCH(QString, detail);
    QCOMPARE(e.code(), code);
    QCOMPARE(e.exceptionName(), exception);
    QCOMPARE(e.detail(), detail);
}

QTEST_GUILESS_MAIN(TestFeedDecode)
#include "tst_feed_decode.moc"
