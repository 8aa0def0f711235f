// The kit's small pieces: back-off times, resized image addresses, the ordered message
// list, custom data.

#include "chatkit/client/image_url.h"
#include "chatkit/client/message_list.h"
#include "chatkit/core/custom_data.h"
#include "chatkit/transport/backoff.h"
#include "chatkit/transport/socket_connection.h"

#include <QTest>

using namespace chatkit;

namespace {
// Builds a message with only an id and a creation time, the two fields the ordering checks look
// at; every other field keeps its default.
Message message(const QString &id, Timestamp at) {
    Message m;
    m.id = id;
    m.createdAt = at;
    return m;
}
// Flattens the list into its ids in list order, so a whole ordering can be checked with one
// QCOMPARE.
QStringList ids(const MessageList &list) {
    QStringList out;
    for (const Message &m : list.toList())
        out << m.id;
    return out;
}
}  // namespace

class PrimitivesTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a failure count and the range, in milliseconds, that the delay must fall in.
    // low is the delay with jitter 0 and high is the delay with jitter just under 1. In the capped
    // row both bounds are 25000, so jitter changes nothing once the cap is reached.
    void backoff_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::newRow("first") << 1 << 250 << 2500;
        QTest::newRow("second") << 2 << 2000 << 4500;
        QTest::newRow("third") << 3 << 4000 << 6500;
        QTest::newRow("capped") << 20 << 25000 << 25000;
    }
    void backoff() {
        QFETCH(int, failures);
        QFETCH(int, low);
        QFETCH(int, high);
        // Zero jitter must give exactly the lower bound, for example 250 ms after one failure.
        QCOMPARE(reconnectDelay(failures, 0.0).count(), low);
        const auto top = reconnectDelay(failures, 0.999999).count();
        QVERIFY(top <= high);
        // Jitter of 0.999999 may come out up to one millisecond under high, so high - 1 is
        // accepted. When low equals high the check passes for any value that is not above high.
        QVERIFY(top >= high - 1 || low == high);
        for (int i = 0; i < 50; ++i) {
            // The one-argument form chooses its own jitter, so only the range can be checked, over
            // 50 samples.
            const auto d = reconnectDelay(failures).count();
            QVERIFY(d >= low && d <= high);
        }
    }

    // Each row maps a REST base address to the socket address. https becomes wss and http becomes
    // ws. "/connect" is appended after any path prefix without doubling the slash. Port 3030 is
    // expected to become 8800 on the socket side.
    void socketAddress_data() {
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("socket");
        QTest::newRow("service") << "https://chat.stream-io-api.com" << "wss://chat.stream-io-api.com/connect";
        QTest::newRow("local") << "http://127.0.0.1:4100" << "ws://127.0.0.1:4100/connect";
        QTest::newRow("prefix") << "http://h:9/base/" << "ws://h:9/base/connect";
        QTest::newRow("port 3030") << "http://localhost:3030" << "ws://localhost:8800/connect";
    }
    void socketAddress() {
        QFETCH(QString, rest);
        QFETCH(QString, socket);
        // The string forms are compared, so scheme, host, port and path must all match exactly.
        QCOMPARE(SocketConnection::socketUrl(QUrl(rest)).toString(), socket);
    }

    void resizedImages_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // A CDN address that carries the original height and width (oh, ow) and an already
        // percent-encoded signature. The size parameters must be appended after these, leaving the
        // earlier ones as they were.
        const QString cdn = QStringLiteral("https://us-east.stream-io-cdn.com/1/images/x.png?Key-Pair-Id=k&Signature=a%2Fb&oh=600&ow=800");
        QTest::newRow("cdn with size") << cdn << cdn + "&w=100&h=50&resize=clip";
        QTest::newRow("no original size") << "https://us-east.stream-io-cdn.com/1/images/x.png?Signature=s"
                                          << "https://us-east.stream-io-cdn.com/1/images/x.png?Signature=s";
        // Every row below except "configured host" expects its input back unchanged: a host that
        // is not the CDN, an address that already has w, a host that only begins with the CDN
        // name, and text that is not a URL.
        QTest::newRow("other host") << "https://example.com/x.png?oh=1&ow=1" << "https://example.com/x.png?oh=1&ow=1";
        QTest::newRow("already sized") << cdn + "&w=10" << cdn + "&w=10";
        QTest::newRow("look-alike host") << "https://stream-io-cdn.com.evil.example/x.png?oh=1&ow=1"
                                         << "https://stream-io-cdn.com.evil.example/x.png?oh=1&ow=1";
        QTest::newRow("configured host") << "http://127.0.0.1:4100/cdn/a/images/i.png?oh=2&ow=3"
                                         << "http://127.0.0.1:4100/cdn/a/images/i.png?oh=2&ow=3&w=100&h=50&resize=clip";
        QTest::newRow("not a url") << "::::" << "::::";
    }
    void resizedImages() {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        // Asks for 100 by 50 with clip resizing and a centre crop; the expected results show only
        // w, h and resize being appended.
        QCOMPARE(resizedImageUrl(url, 100, 50, ImageResize::Clip, ImageCrop::Center, {QStringLiteral("127.0.0.1")}),
                 expected);
    }

    void messageListOrdersAndDeduplicates() {
        MessageList list;
        QVERIFY(list.upsert(message("b", 20)).inserted);
        Message local = message("a", 10);  // sent from here: not yet stamped by the service
        local.status = Message::Status::Sending;
        // The Sending status is what lets indexOf find "a" by id at a different time further down;
        // delivered messages are only found at their own time.
        QVERIFY(list.upsert(local).inserted);
        QVERIFY(list.upsert(message("c", 30)).inserted);
        // Equal creation times are ordered by id, so "a" comes before "a2".
        QVERIFY(list.upsert(message("a2", 10)).inserted);  // same time: by id
        QCOMPARE(ids(list), QStringList({"a", "a2", "b", "c"}));
        // Known id, same time: replaced in place.
        Message b = message("b", 20);
        b.setText(QStringLiteral("edited"));
        // upsert reports whether a row was inserted and which row now holds the message; "b" stays
        // at row 2.
        const auto same = list.upsert(b);
        QVERIFY(!same.inserted);
        QCOMPARE(same.row, 2);
        QCOMPARE(list.find("b")->text(), QStringLiteral("edited"));
        // Known id, new time (the local message the service stamped): moved.
        QCOMPARE(list.indexOf("a", 40), 0);  // found although its time differs
        // Time 40 is later than every other message, so "a" is taken out of row 0 and put back at
        // the end, at row 3.
        const auto moved = list.upsert(message("a", 40));
        QCOMPARE(moved.removedRow, 0);
        QCOMPARE(moved.row, 3);
        QCOMPARE(ids(list), QStringList({"a2", "b", "c", "a"}));
        QCOMPARE(list.size(), 4);
        // remove answers the row it removed, or -1 when the id is absent, so removing "b" a second
        // time gives -1.
        QCOMPARE(list.remove("b"), 1);
        QCOMPARE(list.remove("b"), -1);
        // Removes the messages created before 31, here "a2" at 10 and "c" at 30, and answers how
        // many it removed; "a" at 40 is the only one left.
        QCOMPARE(list.removeOlderThan(31), 2);
        QCOMPARE(ids(list), QStringList({"a"}));
        // Without a time, the lookup goes by id alone.
        QCOMPARE(list.indexOf("a"), 0);
        // A delivered message keeps its time: a search at another time does not find it.
        QCOMPARE(list.indexOf("a", 41), -1);
        QCOMPARE(list.indexOf("a", 40), 0);
    }

    void customDataCopiesOnWrite() {
        CustomData a(Json{{"name", "x"}, {"n", 1}});
        // b starts as a copy of a; the write below must change only b.
        CustomData b = a;
        b.set("name", "y");
        QCOMPARE(a.text("name"), std::optional<QString>(QStringLiteral("x")));
        QCOMPARE(b.text("name"), std::optional<QString>(QStringLiteral("y")));
        QVERIFY(!a.text("n"));      // not a text
        QVERIFY(!a.boolean("name"));  // not a bool
        // merge adds the keys of the given object and deletes the listed keys, so "public" appears
        // and "n" goes.
        b.merge(Json{{"public", true}}, {QStringLiteral("n")});
        // The dump must match byte for byte, so key order and compact formatting are checked too.
        QCOMPARE(QByteArray::fromStdString(b.json().dump()), QByteArray(R"({"name":"y","public":true})"));
        // Custom data built from a JSON array counts as empty.
        QVERIFY(CustomData(Json::array()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(PrimitivesTest)
#include "primitives_test.moc"
