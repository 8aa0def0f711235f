// The devserver's feed service on the wire, where the kit does not look: error and
// success bodies, time forms, batch adds, copy limits and kept history, bracketed query
// lists, upload limits, expiring image addresses, the demo content, and a restart.

#include "devserver_fixture.h"
#include "feeds_wire.h"
#include "test_images.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// The slots run in declaration order against m_server, which initTestCase starts once. Each slot
// signs in its own member names (w1 to w4), so data one slot leaves behind does not appear in
// another slot's reads. Slots that need other server options or a restart start a fixture of their
// own.
class TestDevserverFeeds : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void bodies();
    void times_data();
    void times();
    void batchCopyLimitAndHistory();
    void reactionKindFilterForms();
    void demoContent();
    void uploadLimitsAndExpiry();
    void survivesRestart();

private:
    // Shared by every slot except uploadLimitsAndExpiry and survivesRestart, which build their own
    // fixture.
    DevServerFixture m_server;
};

void TestDevserverFeeds::initTestCase() {
    QString error;
    // When the server does not start, its error text becomes the failure message, and QtTest then
    // runs none of the other slots.
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void TestDevserverFeeds::bodies() {
    FeedsWire wire(m_server);
    const QString t = wire.token(QStringLiteral("w1"));
    // No user named nobody is ever created, so this read has to fail with the not-found body.
    const HttpResult missing = wire.call("GET", QStringLiteral("user/nobody/"), t);
    QCOMPARE(missing.status, 404);
    const Json e = missing.json();
    // The unknown endpoint below returns the same code, so it marks a missing target and not only
    // a missing user.
    QCOMPARE(e["code"].get<int>(), 16);
    QCOMPARE(e["status_code"].get<int>(), 404);
    QCOMPARE(jsonText(e["exception"]), QStringLiteral("DoesNotExistException"));
    // The detail text names the id that was looked up.
    QVERIFY(e["detail"].get<std::string>().find("nobody") != std::string::npos);
    QVERIFY(e.contains("duration"));

    // Paths work with and without the trailing slash; every answer carries a duration.
    const HttpResult created = wire.call("POST", QStringLiteral("user"), t, Json{{"id", "w1"}, {"data", {{"a", 1}}}});
    QCOMPARE(created.status, 201);
    QVERIFY(created.json()["duration"].get<std::string>().ends_with("ms"));
    // The same id again, this time with the trailing slash, reaches the same endpoint and is
    // refused as a duplicate with 409.
    QCOMPARE(wire.call("POST", QStringLiteral("user/"), t, Json{{"id", "w1"}}).status, 409);
    QCOMPARE(wire.call("GET", QStringLiteral("no/such/endpoint/"), t).json()["code"].get<int>(), 16);
    // User data given as a string rather than an object is refused with 400.
    QCOMPARE(wire.call("PUT", QStringLiteral("user/w1/"), t, Json{{"data", "text"}}).status, 400);
    // An activity holding only a verb is refused with an error code other than the 16 of a missing
    // target.
    QCOMPARE(wire.call("POST", QStringLiteral("feed/timeline/w1/"), t, Json{{"verb", "post"}}).json()["code"].get<int>(), 4);
    // Sent without FeedsWire so that a body that is not JSON can go out. The key goes in the query
    // and the token in the Authorization header, both placed by hand.
    HttpResult plain = m_server.send("POST", QStringLiteral("/api/v1.0/user/?api_key=") + m_server.apiKey(), "{not json",
                                     "application/json", {{"Authorization", t.toUtf8()}});
    QCOMPARE(plain.status, 400);
}

void TestDevserverFeeds::times_data() {
    // Each row posts one activity with the given time text and expects the service to echo it back
    // in its stored form.
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");  // empty: refused
    QTest::newRow("six digits") << "2024-05-01T10:00:00.123456" << "2024-05-01T10:00:00.123456";
    // A shorter fraction is padded on the right to six digits: .5 becomes .500000.
    QTest::newRow("fewer digits") << "2024-05-01T10:00:00.5" << "2024-05-01T10:00:00.500000";
    QTest::newRow("no fraction") << "2024-05-01T10:00:00" << "2024-05-01T10:00:00.000000";
    // A trailing Z is accepted and dropped from the stored text.
    QTest::newRow("trailing Z") << "2024-05-01T10:00:00.123456Z" << "2024-05-01T10:00:00.123456";
    // The offset is folded into UTC: 06:00 at -04:00 is 10:00, and the one fraction digit .1 is
    // padded to .100000.
    QTest::newRow("offset") << "2024-05-01T06:00:00.1-04:00" << "2024-05-01T10:00:00.100000";
    QTest::newRow("garbage") << "soon" << "";
    // The form is right but the month has no such day, so the text is refused with 400.
    QTest::newRow("bad day") << "2024-02-30T10:00:00" << "";
}

void TestDevserverFeeds::times() {
    QFETCH(QString, given);
    QFETCH(QString, stored);
    FeedsWire wire(m_server);
    const QString t = wire.token(QStringLiteral("w2"));
    // The foreign id carries the row's data tag, so each row adds a separate activity to w2's user
    // feed.
    const HttpResult r = wire.call("POST", QStringLiteral("feed/user/w2/"), t,
                                   post(QStringLiteral("w2"), QStringLiteral("t:") + QTest::currentDataTag(), given));
    if (stored.isEmpty()) {
        QCOMPARE(r.status, 400);
        return;
    }
    QCOMPARE(r.status, 201);
    // In every accepted row, the echoed time has no zone marker and six fraction digits.
    QCOMPARE(QString::fromStdString(r.json()["time"].get<std::string>()), stored);
}

void TestDevserverFeeds::batchCopyLimitAndHistory() {
    FeedsWire wire(m_server);
    const QString writer = wire.token(QStringLiteral("w3")), reader = wire.token(QStringLiteral("r3"));
    Json batch = Json::array();
    for (int i = 0; i < 3; ++i)
        batch.push_back(post(QStringLiteral("w3"), QStringLiteral("b%1").arg(i), QStringLiteral("2024-01-0%1T00:00:00").arg(i + 1)));
    // Wrapping the list in an activities field makes one batch add; the answer lists as many
    // activities as were sent.
    const HttpResult added = wire.call("POST", QStringLiteral("feed/user/w3/"), writer, Json{{"activities", batch}});
    QCOMPARE(added.status, 201);
    QCOMPARE(added.json()["activities"].size(), size_t(3));

    // r3's timeline follows w3's user feed with a copy limit of 2, so only the two newest of w3's
    // three posts are copied across.
    QCOMPARE(wire.call("POST", QStringLiteral("feed/timeline/r3/following/"), reader,
                       Json{{"target", "user:w3"}, {"activity_copy_limit", 2}}).status, 201);
    // Reads r3's timeline and returns the foreign ids in the order the service gives them, newest
    // first.
    auto ids = [&] {
        QStringList out;
        const Json page = wire.call("GET", QStringLiteral("feed/timeline/r3/"), reader).json();
        for (const Json &a : page["results"])
            out << QString::fromStdString(a["foreign_id"].get<std::string>());
        return out;
    };
    QCOMPARE(ids(), (QStringList{QStringLiteral("b2"), QStringLiteral("b1")}));  // the two newest
    // Unfollows with keep_history=1 passed as extra query text; the null body sends no JSON.
    QCOMPARE(wire.call("DELETE", QStringLiteral("feed/timeline/r3/following/user:w3/"), reader, nullptr,
                       QStringLiteral("&keep_history=1")).status, 200);
    QCOMPARE(ids().size(), 2);  // history kept
    // Its status is not checked; only whether the post reaches r3 matters.
    wire.call("POST", QStringLiteral("feed/user/w3/"), writer, post(QStringLiteral("w3"), QStringLiteral("b9"), QStringLiteral("2024-02-01T00:00:00")));
    QCOMPARE(ids().size(), 2);  // no longer following
}

void TestDevserverFeeds::reactionKindFilterForms() {
    FeedsWire wire(m_server);
    const QString t = wire.token(QStringLiteral("w4"));
    const Json activity = wire.call("POST", QStringLiteral("feed/user/w4/"), t, post(QStringLiteral("w4"), QStringLiteral("k"), QStringLiteral("2024-01-01T00:00:00"))).json();
    // Adds one reaction of each of three kinds to the single activity on w4's user feed.
    for (const char *kind : {"like", "edit", "comment"})
        QCOMPARE(wire.call("POST", QStringLiteral("reaction/"), t, Json{{"activity_id", activity["id"]}, {"kind", kind}, {"data", Json::object()}}).status, 201);
    // The same two-kind list in three query forms: comma-separated values, repeated keys with
    // brackets, and the same keys with the brackets percent-encoded. Each form has to give the
    // same filtered counts.
    for (const QString &query : {QStringLiteral("&reactionKindsFilter=like,edit"), QStringLiteral("&reactionKindsFilter[]=like&reactionKindsFilter[]=edit"),
                                 QStringLiteral("&reactionKindsFilter%5B%5D=like&reactionKindsFilter%5B%5D=edit")}) {
        const Json page = wire.call("GET", QStringLiteral("enrich/feed/user/w4/"), t, nullptr,
                                    QStringLiteral("&withReactionCounts=true&withOwnReactions=true") + query).json();
        // w4 has posted only this one activity, so it is the first result.
        const Json &counts = page["results"][0]["reaction_counts"];
        // The comment reaction was posted but not listed in the filter, so it must be missing from
        // the counts; this shows the filter was applied.
        QVERIFY2(counts.contains("like") && counts.contains("edit") && !counts.contains("comment"), counts.dump().c_str());
    }
}

void TestDevserverFeeds::demoContent() {
    FeedsWire wire(m_server);
    // The demo admin's login record: userId names the timeline, fT is the feed token, and
    // feedFileToken is used below for image addresses.
    const auto admin = m_server.login(QStringLiteral("admin"));
    const QString id = QString::number(admin["userId"].get<qint64>());
    const QString t = QString::fromStdString(admin["fT"].get<std::string>());
    const Json page = wire.call("GET", QStringLiteral("enrich/feed/timeline/%1/").arg(id), t, nullptr,
                                QStringLiteral("&withReactionCounts=true&withRecentReactions=true")).json();
    // At least two demo activities are expected on the admin's own timeline.
    QVERIFY(page["results"].size() >= 2);
    int likes = 0, images = 0;
    for (const Json &a : page["results"]) {
        QCOMPARE(jsonText(a["actor"]["data"]["username"]), QStringLiteral("admin"));
        QVERIFY(a.contains("tweet") && a.contains("feed_name"));
        // value with a default counts an activity that has no like entry as zero.
        likes += a["reaction_counts"].value("like", 0);
        for (const Json &item : a["attachments"]) {
            // Stored as URL components; a read with the file token gives a readable address.
            const QString stored = QUrl::fromPercentEncoding(QByteArray::fromStdString(item["url"].get<std::string>()));
            // images/ with the file token takes the decoded address, encoded once as a query
            // value, and returns a fresh readable address in the file field.
            const HttpResult fresh = wire.call("GET", QStringLiteral("images/"), QString::fromStdString(admin["feedFileToken"].get<std::string>()),
                                               nullptr, QStringLiteral("&url=") + QString::fromLatin1(QUrl::toPercentEncoding(stored)));
            QCOMPARE(fresh.status, 200);
            const QString url = QString::fromStdString(fresh.json()["file"].get<std::string>());
            // The fresh address is absolute; cutting off the base URL's length leaves the path
            // that get expects.
            QCOMPARE(m_server.get(url.mid(m_server.baseUrl().size())).status, 200);
            ++images;
        }
    }
    QVERIFY(likes > 0);
    QVERIFY(images > 0);
}

void TestDevserverFeeds::uploadLimitsAndExpiry() {
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.json"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // On a server of its own, uploads over 2000 bytes are refused and image addresses live one
    // second, so m_server keeps its defaults.
    file.write(R"({"max_upload_bytes": 2000, "feeds": {"image_url_lifetime_seconds": 1}})");
    file.close();
    DevServerFixture limited({QStringLiteral("--config"), config});
    QString error;
    QVERIFY2(limited.start(&error), qPrintable(error));
    FeedsWire wire(limited);
    const QString t = wire.token(QStringLiteral("u1"));
    // A 1200 by 1200 PNG written out twice is expected to exceed the 2000 byte limit and get 413.
    QCOMPARE(wire.upload(t, testing::pngImage(1200, 1200).repeated(2), "image/png").status, 413);
    // A 64 by 32 PNG is expected to fit under the limit.
    const HttpResult ok = wire.upload(t, testing::pngImage(64, 32), "image/png");
    QCOMPARE(ok.status, 201);
    const QString url = QString::fromStdString(ok.json()["file"].get<std::string>());
    // Waits 2.1 seconds, more than twice the one-second lifetime.
    QTest::qWait(2100);
    QCOMPARE(limited.get(url.mid(limited.baseUrl().size())).status, 403);  // expired
    // The expired address itself is sent back to images/, and the address returned reads with 200
    // again.
    const HttpResult fresh = wire.call("GET", QStringLiteral("images/"), wire.token(QStringLiteral("u1"), true), nullptr,
                                       QStringLiteral("&url=") + QString::fromLatin1(QUrl::toPercentEncoding(url)));
    QCOMPARE(limited.get(QString::fromStdString(fresh.json()["file"].get<std::string>()).mid(limited.baseUrl().size())).status, 200);
}

void TestDevserverFeeds::survivesRestart() {
    QTemporaryDir dir;
    // Both fixtures get the same data file in one temporary directory, so the second one reads
    // what the first one wrote.
    const QStringList args{QStringLiteral("--data"), dir.filePath(QStringLiteral("feeds.db"))};
    QString activityId, imageUrl;
    {
        DevServerFixture first(args);
        QString error;
        QVERIFY2(first.start(&error), qPrintable(error));
        FeedsWire wire(first);
        const QString t = wire.token(QStringLiteral("p1"));
        // The name P is checked again after the restart, through the enriched actor.
        QCOMPARE(wire.call("POST", QStringLiteral("user/"), t, Json{{"id", "p1"}, {"data", {{"name", "P"}}}}).status, 201);
        activityId = QString::fromStdString(wire.call("POST", QStringLiteral("feed/timeline/p1/"), t,
                                                      post(QStringLiteral("p1"), QStringLiteral("keep"), QStringLiteral("2024-03-01T00:00:00"))).json()["id"].get<std::string>());
        // The like must still count 1 after the restart.
        QCOMPARE(wire.call("POST", QStringLiteral("reaction/"), t, Json{{"activity_id", activityId.toStdString()}, {"kind", "like"}}).status, 201);
        // Only the address is kept; it is checked against the second server at the end.
        imageUrl = QString::fromStdString(wire.upload(t, testing::pngImage(64, 32), "image/png").json()["file"].get<std::string>());
    }
    DevServerFixture second(args);
    QString error;
    QVERIFY2(second.start(&error), qPrintable(error));
    FeedsWire wire(second);
    const QString t = wire.token(QStringLiteral("p1"));  // the signing secret is kept too
    const Json page = wire.call("GET", QStringLiteral("enrich/feed/timeline/p1/"), t, nullptr, QStringLiteral("&withReactionCounts=true")).json();
    // p1 posted only this one activity, so the first result must carry the id saved before the
    // restart.
    QCOMPARE(QString::fromStdString(page["results"][0]["id"].get<std::string>()), activityId);
    QCOMPARE(jsonText(page["results"][0]["actor"]["data"]["name"]), QStringLiteral("P"));
    QCOMPARE(page["results"][0]["reaction_counts"]["like"].get<int>(), 1);
    // An address given out on the old port still names the stored image.
    QCOMPARE(wire.call("GET", QStringLiteral("images/"), t, nullptr,
                       QStringLiteral("&url=") + QString::fromLatin1(QUrl::toPercentEncoding(imageUrl))).status, 200);
}

QTEST_MAIN(TestDevserverFeeds)
#include "tst_devserver_feeds.moc"
