// What the timeline's tests and benchmark lean on in the devserver's feed service: fault
// injection (status, count, path prefix, delay) that reaches feed calls only, the bench
// seed read page by page with id_lt, the demo's picture-rich and link-rich posts, reactions
// only their owner may change or sees as own, and image deletion by stored address.

#include "devserver_fixture.h"
#include "feeds_wire.h"
#include "test_images.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTest>
#include <QUrl>

namespace {

// One request in a fault scenario and the status its answer must have.
struct Step {
    QString path;  // below the server's root; feed calls carry the caller's token
    int status;  // 0: any answer but an injected failure
};

// Login records give userId as a number; timeline feeds are named by its text.
QString userIdOf(const Json &record) {
    return QString::number(record["userId"].get<qint64>());
}

}  // namespace

// Lets QList<Step> serve as a QTest data column that QFETCH can read back.
Q_DECLARE_METATYPE(QList<Step>)

class TestFeedSupport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void faults_data();
    void faults();
    void injectedFailureShape();
    void faultRequestsChecked_data();
    void faultRequestsChecked();
    void benchSeedPagesWithIdLt();
    void benchSeedRefusesBadCounts();
    void demoPostsWithPicturesAndLinks();
    void reactionsBelongToTheirOwner();
    void imagesDeletedByStoredAddress();

private:
    // The answer's status to a GET of `path`: a feed path with the member's token.
    int statusOf(const QString &path);
    // One devserver for all slots except the bench ones, which start their own with a seed.
    DevServerFixture m_server;
    // faults1 and its token, set once in initTestCase and used by statusOf for every feed path.
    QString m_memberId, m_token;
};

void TestFeedSupport::initTestCase() {
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    FeedsWire wire(m_server);
    m_memberId = QStringLiteral("faults1");
    m_token = wire.token(m_memberId);
    // faults1 must exist so that a read of its user path answers 200 whenever nothing is injected.
    QCOMPARE(wire.call("POST", QStringLiteral("user/"), m_token, Json{{"id", "faults1"}, {"data", Json::object()}}).status, 201);
}

int TestFeedSupport::statusOf(const QString &path) {
    // Paths outside /api/v1.0/, such as chat and accounts, go out bare. Feed paths get the api key
    // in the query, plus faults1's token and a jwt auth type header.
    if (!path.startsWith(QLatin1String("/api/v1.0/")))
        return m_server.get(path).status;
    return m_server.get(path + QStringLiteral("?api_key=") + m_server.apiKey(),
                        {{"Authorization", m_token.toUtf8()}, {"stream-auth-type", "jwt"}}).status;
}

void TestFeedSupport::faults_data() {
    // Each row arms one fault and then sends its steps in order; the steps check both what the
    // fault hit and what it left alone.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("heldAtLeastMs");  // the first step's answer comes no sooner
    QTest::addColumn<QList<Step>>("steps");
    const QString read = QStringLiteral("/api/v1.0/enrich/feed/timeline/faults1/");
    const QString user = QStringLiteral("/api/v1.0/user/faults1/");
    const QString chat = QStringLiteral("/channels");
    const QString accounts = QStringLiteral("/api/v1/user/auth");
    // Traced: the first read fails (one left). The user path lies outside the prefix and passes
    // without using the count. The second read fails (none left), and the third read passes.
    QTest::newRow("count and prefix") << R"({"count": 2, "status": 503, "path_prefix": "/api/v1.0/enrich/"})" << 0
                                      << QList<Step>{{read, 503}, {user, 200}, {read, 503}, {read, 200}};
    // With no fields, the fault fails one feed call on any path with 500.
    QTest::newRow("default: one 500") << "{}" << 0 << QList<Step>{{user, 500}, {user, 200}};
    // A client error status is injected like any other.
    QTest::newRow("client error status") << R"({"status": 429})" << 0 << QList<Step>{{read, 429}, {read, 200}};
    // The chat and accounts paths must get a real answer, and the user path then still meets the
    // armed 555, so the two earlier calls did not use it up.
    QTest::newRow("chat and accounts are never hit")
        << R"({"status": 555})" << 0 << QList<Step>{{chat, 0}, {accounts, 0}, {user, 555}};
    // With only a delay, the first read is held 400 ms and still answers 200.
    QTest::newRow("delay alone lets the call through") << R"({"delay_ms": 400})" << 400 << QList<Step>{{read, 200}, {read, 200}};
    QTest::newRow("delay then fail") << R"({"delay_ms": 300, "status": 502})" << 300 << QList<Step>{{user, 502}, {user, 200}};
}

void TestFeedSupport::faults() {
    QFETCH(QString, fault);
    QFETCH(int, heldAtLeastMs);
    QFETCH(QList<Step>, steps);
    // Arms the row's fault. The clock starts right after, so the first step's elapsed time
    // includes any injected delay.
    QCOMPARE(m_server.send("POST", QStringLiteral("/_test/feeds/faults"), fault.toUtf8()).status, 200);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < steps.size(); ++i) {
        const int status = statusOf(steps[i].path);
        // Status 0 accepts any real answer except the 555 that one row injects.
        if (steps[i].status == 0)
            QVERIFY2(status > 0 && status != 555, qPrintable(steps[i].path));
        else
            QCOMPARE(status, steps[i].status);
        // Only the first step is timed, because it is the one the delay is expected to hold.
        if (i == 0)
            QVERIFY2(clock.elapsed() >= heldAtLeastMs, qPrintable(QStringLiteral("answered after %1 ms").arg(clock.elapsed())));
    }
    // Disarms after each row so that a fault the steps did not use up does not reach the next row.
    QCOMPARE(m_server.send("DELETE", QStringLiteral("/_test/feeds/faults"), {}).status, 200);
}

// An injected failure speaks the service's error shape; clearing disarms a pending one.
void TestFeedSupport::injectedFailureShape() {
    // Arms two 503 failures on user paths. The read below uses one, so one is still pending when
    // the fault is cleared.
    QVERIFY(m_server.faultFeedCalls(QStringLiteral("/api/v1.0/user/"), 2, 503));
    const HttpResult failed = m_server.get(QStringLiteral("/api/v1.0/user/faults1/?api_key=") + m_server.apiKey(),
                                           {{"Authorization", m_token.toUtf8()}});
    // The injected answer carries the same status_code, exception and detail fields as a real
    // error body.
    QCOMPARE(failed.json()["status_code"].get<int>(), 503);
    QVERIFY(failed.json().contains("exception") && failed.json().contains("detail"));
    QCOMPARE(m_server.send("DELETE", QStringLiteral("/_test/feeds/faults"), {}).status, 200);
    // A 200 here shows the pending second failure was cleared.
    QCOMPARE(statusOf(QStringLiteral("/api/v1.0/user/faults1/")), 200);
}

// Each row is a fault request that the server must refuse with 400.
void TestFeedSupport::faultRequestsChecked_data() {
    QTest::addColumn<QString>("fault");
    // A success status cannot be injected.
    QTest::newRow("success status") << R"({"status": 200})";
    // A count of zero, a negative delay, a prefix that is not text and a body that is not an
    // object are each refused as well.
    QTest::newRow("no calls") << R"({"count": 0})";
    QTest::newRow("negative delay") << R"({"delay_ms": -1})";
    QTest::newRow("prefix not a text") << R"({"path_prefix": 3})";
    QTest::newRow("not an object") << "[1]";
}

void TestFeedSupport::faultRequestsChecked() {
    QFETCH(QString, fault);
    QCOMPARE(m_server.send("POST", QStringLiteral("/_test/feeds/faults"), fault.toUtf8()).status, 400);
    QCOMPARE(statusOf(QStringLiteral("/api/v1.0/user/faults1/")), 200);  // nothing was armed
}

void TestFeedSupport::benchSeedPagesWithIdLt() {
    // A separate devserver started with the bench:60 seed; alice's timeline is read back from it
    // page by page.
    DevServerFixture bench({QStringLiteral("--seed"), QStringLiteral("bench:60")});
    QString error;
    QVERIFY2(bench.start(&error), qPrintable(error));
    FeedsWire wire(bench);
    const Json member = bench.login(QStringLiteral("alice"));
    const QString token = QString::fromStdString(member["fT"].get<std::string>());
    const QString path = QStringLiteral("enrich/feed/timeline/%1/").arg(userIdOf(member));

    QStringList ids;
    QSet<QString> pictures;
    QString lastTime, authorActor;
    int benchPosts = 0;
    // Reads pages of at most 25, with id_lt set to the last id seen, until an empty page ends the
    // loop; 60 bench posts alone take three full or partial pages.
    for (QString idLt;;) {
        const Json page = wire.call("GET", path, token, nullptr,
                                    QStringLiteral("&limit=25&withReactionCounts=true") +
                                        (idLt.isEmpty() ? QString() : QStringLiteral("&id_lt=") + idLt)).json();
        QVERIFY2(page.contains("results"), page.dump().c_str());
        if (page["results"].empty())
            break;
        QVERIFY(page["results"].size() <= 25);
        for (const Json &a : page["results"]) {
            const QString id = QString::fromStdString(a["id"].get<std::string>());
            // A repeat would mean id_lt did not exclude the page already read.
            QVERIFY2(!ids.contains(id), "a page repeats an activity");
            ids << id;
            const QString time = QString::fromStdString(a["time"].get<std::string>());
            // Times compare as text, because ISO text of equal width sorts the same way as the
            // times it names.
            QVERIFY2(lastTime.isEmpty() || time <= lastTime, "newest first");
            lastTime = time;
            // Only activities whose text starts with "Timeline post " count as bench posts; the
            // rest of the timeline is skipped.
            if (!jsonText(a["tweet"]).startsWith(QLatin1String("Timeline post ")))
                continue;
            ++benchPosts;
            // The first bench post fixes the author, and every later bench post must have the same
            // one.
            authorActor = authorActor.isEmpty() ? jsonText(a["actor"]["id"]) : authorActor;
            QCOMPARE(jsonText(a["actor"]["id"]), authorActor);
            QVERIFY(a["attachments"].size() >= 1 && a["attachments"].size() <= 3);
            for (const Json &item : a["attachments"]) {
                QCOMPARE(jsonText(item["type"]), QStringLiteral("image"));
                // Only the decoded address's path is kept, so addresses that differ only in their
                // query count as one picture.
                pictures << QUrl(QUrl::fromPercentEncoding(QByteArray::fromStdString(item["url"].get<std::string>()))).path();
            }
        }
        // Pages run newest first, so the last id collected is the oldest so far.
        idLt = ids.last();
    }
    // Exactly the seeded 60 bench posts, no more and no fewer.
    QCOMPARE(benchPosts, 60);
    // The distinct pictures must number more than three and no more than 100.
    QVERIFY2(pictures.size() > 3 && pictures.size() <= 100, qPrintable(QString::number(pictures.size())));
}

void TestFeedSupport::benchSeedRefusesBadCounts() {
    // A count of zero, a count that is not a number and a name with no count each stop the server
    // from starting, and the log must mention the seed.
    for (const char *seed : {"bench:0", "bench:many", "benchmark"}) {
        DevServerFixture refused({QStringLiteral("--seed"), QString::fromLatin1(seed)});
        QString error;
        QVERIFY2(!refused.start(&error), seed);
        QVERIFY2(refused.log().contains("seed"), refused.log().constData());
    }
}

void TestFeedSupport::demoPostsWithPicturesAndLinks() {
    FeedsWire wire(m_server);
    const Json admin = m_server.login(QStringLiteral("admin"));
    // The two newest demo activities on the admin's own timeline, with the limit set to two.
    const Json page = wire.call("GET", QStringLiteral("enrich/feed/timeline/%1/").arg(userIdOf(admin)),
                                QString::fromStdString(admin["fT"].get<std::string>()), nullptr, QStringLiteral("&limit=2")).json();
    QCOMPARE(page["results"].size(), size_t(2));
    // The newest activity carries the links and the mention; the next one carries four pictures.
    const Json &links = page["results"][0], &four = page["results"][1];
    QCOMPARE(four["attachments"].size(), size_t(4));
    const QString text = jsonText(links["tweet"]);
    // The text must contain both an https link and an http link, plus an @.
    QVERIFY2(text.contains(QLatin1String("https://")) && text.contains(QLatin1String("http://")) && text.contains(QLatin1Char('@')),
             qPrintable(text));
}

void TestFeedSupport::reactionsBelongToTheirOwner() {
    FeedsWire wire(m_server);
    const QString writer = wire.token(QStringLiteral("own1")), other = wire.token(QStringLiteral("own2"));
    // own1 posts on its own timeline; own2 follows that timeline, so the post shows on own2's
    // timeline too.
    const Json activity = wire.call("POST", QStringLiteral("feed/timeline/own1/"), writer,
                                    post(QStringLiteral("own1"), QStringLiteral("o"), QStringLiteral("2024-06-01T00:00:00"))).json();
    QCOMPARE(wire.call("POST", QStringLiteral("feed/timeline/own2/following/"), other, Json{{"target", "timeline:own1"}}).status, 201);
    // own1's edit reaction; its id names the reaction path used below.
    const Json edit = wire.call("POST", QStringLiteral("reaction/"), writer,
                                Json{{"activity_id", activity["id"]}, {"kind", "edit"}, {"data", {{"tweet", "x"}}}}).json();
    const QString reaction = QStringLiteral("reaction/%1/").arg(jsonText(edit["id"]));
    // own2 may neither change nor delete own1's reaction.
    QCOMPARE(wire.call("PUT", reaction, other, Json{{"data", {{"tweet", "y"}}}}).status, 403);
    QCOMPARE(wire.call("DELETE", reaction, other).status, 403);
    // Nor may own2 add a reaction that names own1 as its user.
    QCOMPARE(wire.call("POST", QStringLiteral("reaction/"), other,
                       Json{{"activity_id", activity["id"]}, {"kind", "edit"}, {"user_id", "own1"}}).status, 403);
    // A reaction own2 adds for itself is allowed, which gives the activity two edits.
    QCOMPARE(wire.call("POST", QStringLiteral("reaction/"), other, Json{{"activity_id", activity["id"]}, {"kind", "edit"}}).status, 201);
    // Each sees only its own edit as own; both see both as latest.
    for (const auto &[feedUser, token] : {std::pair{QStringLiteral("own1"), writer}, std::pair{QStringLiteral("own2"), other}}) {
        const Json read = wire.call("GET", QStringLiteral("enrich/feed/timeline/%1/").arg(feedUser), token, nullptr,
                                    QStringLiteral("&withOwnReactions=true&withRecentReactions=true")).json();
        const Json &a = read["results"][0];
        QCOMPARE(a["own_reactions"]["edit"].size(), size_t(1));
        QCOMPARE(jsonText(a["own_reactions"]["edit"][0]["user_id"]), feedUser);
        QCOMPARE(a["latest_reactions"]["edit"].size(), size_t(2));
    }
    // The owner can still change its own reaction, and the answer is 201.
    QCOMPARE(wire.call("PUT", reaction, writer, Json{{"data", {{"tweet", "z"}}}}).status, 201);
}

void TestFeedSupport::imagesDeletedByStoredAddress() {
    FeedsWire wire(m_server);
    const QString token = wire.token(QStringLiteral("img1"));
    // The stored address of a freshly uploaded picture.
    const QString url = QString::fromStdString(wire.upload(token, testing::pngImage(40, 30), "image/png").json()["file"].get<std::string>());
    // Encoded once here and again inside remove, so the service receives the encoded form as the
    // address.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(url));
    auto remove = [&](const QString &address) {
        return wire.call("DELETE", QStringLiteral("images/"), token, nullptr,
                         QStringLiteral("&url=") + QString::fromLatin1(QUrl::toPercentEncoding(address))).status;
    };
    QCOMPARE(remove(encoded), 400);  // an address stored encoded is refused as it is
    // The refused delete left the picture readable; the path after the base URL goes out bare
    // through statusOf.
    QCOMPARE(statusOf(url.mid(m_server.baseUrl().size())), 200);
    QCOMPARE(remove(url), 200);
    // After the delete by its plain address, the picture is gone.
    QCOMPARE(statusOf(url.mid(m_server.baseUrl().size())), 404);
}

QTEST_MAIN(TestFeedSupport)
#include "tst_feed_support.moc"
