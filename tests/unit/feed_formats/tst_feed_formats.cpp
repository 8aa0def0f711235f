// The timeline's texts: the foreign id's New York stamp across the clock changes and
// sub-millisecond instants, the card's date line, stored image addresses and writers.

#include "feed/feed_formats.h"

#include <QTest>

using namespace std::chrono;
using Json = nlohmann::ordered_json;

namespace {
// The UTC instant `iso` ("2024-05-06T11:08:09.123Z") plus `extraMicros`.
system_clock::time_point instant(const char *iso, int extraMicros = 0) {
    // Qt::ISODateWithMs reads the millisecond part, and the trailing Z makes the time UTC.
    const QDateTime utc = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    // Microseconds are added after the milliseconds, so ".123Z" with 456 gives 123456 microseconds
    // past the second.
    return system_clock::time_point(milliseconds(utc.toMSecsSinceEpoch()) + microseconds(extraMicros));
}
}  // namespace

class FeedFormatsTest : public QObject {
    Q_OBJECT
private slots:
    void stamp_data() {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("expected");
        // May falls in New York daylight time (-0400) and January in standard time (-0500).
        QTest::newRow("summer") << "2024-05-06T11:08:09.123Z" << 0 << "2024-05-06 07:08:09.123-0400";
        QTest::newRow("winter") << "2024-01-15T17:08:09.123Z" << 0 << "2024-01-15 12:08:09.123-0500";
        QTest::newRow("whole second") << "2024-05-06T11:08:09.000Z" << 0 << "2024-05-06 07:08:09.000-0400";
        // With microseconds the fraction has six digits; without, three.
        QTest::newRow("microseconds") << "2024-05-06T11:08:09.123Z" << 456 << "2024-05-06 07:08:09.123456-0400";
        QTest::newRow("one microsecond") << "2024-01-15T17:08:09.000Z" << 1 << "2024-01-15 12:08:09.000001-0500";
        // On 2024-03-10 the New York clock jumps from 01:59:59.999 -0500 to 03:00:00.000 -0400,
        // one millisecond apart in UTC.
        QTest::newRow("before spring change") << "2024-03-10T06:59:59.999Z" << 0 << "2024-03-10 01:59:59.999-0500";
        QTest::newRow("after spring change") << "2024-03-10T07:00:00.000Z" << 0 << "2024-03-10 03:00:00.000-0400";
        // Still 2024 in New York though 2025 in UTC.
        QTest::newRow("year's turn in New York") << "2025-01-01T04:59:00.500Z" << 0 << "2024-12-31 23:59:00.500-0500";
    }
    void stamp() {
        QFETCH(QString, iso);
        QFETCH(int, micros);
        QFETCH(QString, expected);
        // qPrintable's buffer lives until the end of this full expression, long enough for
        // instant() to parse it.
        QCOMPARE(newYorkStamp(instant(qPrintable(iso), micros)), expected);
    }

    void postedOn_data() {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("expected");
        // Month and day carry no leading zero, two blanks precede the time, and the hour is on a
        // 24-hour clock.
        QTest::newRow("summer morning") << "2024-05-06T11:08:09Z" << "Posted on 5/6/2024  07:08";
        QTest::newRow("winter, day before in New York") << "2024-12-25T04:05:00Z" << "Posted on 12/24/2024  23:05";
        QTest::newRow("afternoon, 24-hour") << "2024-10-31T19:30:00Z" << "Posted on 10/31/2024  15:30";
    }
    void postedOn() {
        QFETCH(QString, iso);
        QFETCH(QString, expected);
        // Qt::ISODate with a trailing Z yields a UTC QDateTime; the line shows New York time, so
        // 04:05 UTC becomes 23:05 the day before.
        QCOMPARE(postedOnLine(QDateTime::fromString(iso, Qt::ISODate)), expected);
    }

    void urlComponent_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("encoded");
        // The kept set is the one JavaScript's encodeURIComponent leaves alone.
        QTest::newRow("kept marks") << "AZaz09-_.!~*'()" << "AZaz09-_.!~*'()";
        QTest::newRow("signed address")
            << "http://127.0.0.1:80/cdn/images/a b.png?Expires=1&Signature=x/y+z"
            << "http%3A%2F%2F127.0.0.1%3A80%2Fcdn%2Fimages%2Fa%20b.png%3FExpires%3D1%26Signature%3Dx%2Fy%2Bz";
        // Non-ASCII text is encoded as its UTF-8 bytes, two for é and three for 图.
        QTest::newRow("non-ASCII") << QString::fromUtf8("é图") << "%C3%A9%E5%9B%BE";
        QTest::newRow("percent itself") << "100%" << "100%25";
    }
    void urlComponent() {
        QFETCH(QString, plain);
        QFETCH(QString, encoded);
        QCOMPARE(encodeUrlComponent(plain), encoded);
        QCOMPARE(decodeUrlComponent(encoded), plain);
        // Decoding undoes exactly one level: "100%" encodes to "100%25", again to "100%2525", and
        // one decode gives back "100%25".
        QCOMPARE(decodeUrlComponent(encodeUrlComponent(encodeUrlComponent(plain))), encodeUrlComponent(plain));
    }

    void writer_data() {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("actor");
        QTest::addColumn<bool>("writes");
        // A writer's actor is the user id either bare or after "SU:", matched whole.
        QTest::newRow("own reference") << "42" << "SU:42" << true;
        QTest::newRow("bare id") << "42" << "42" << true;
        // Prefixes, suffixes or a longer id never match, so containment is not enough.
        QTest::newRow("prefix of the id") << "4" << "SU:42" << false;
        QTest::newRow("suffix of the id") << "2" << "SU:42" << false;
        QTest::newRow("longer id") << "420" << "SU:42" << false;
        // An empty user id is no writer, even against a bare "SU:".
        QTest::newRow("empty user") << "" << "SU:" << false;
    }
    void writer() {
        QFETCH(QString, userId);
        QFETCH(QString, actor);
        QFETCH(bool, writes);
        QCOMPARE(isWriter(userId, actor), writes);
    }

    void writersQuery_data() {
        QTest::addColumn<QStringList>("actors");
        QTest::addColumn<QString>("filter");
        // With no usable id the filter is JSON null.
        QTest::newRow("none") << QStringList{} << "null";
        QTest::newRow("only empty") << QStringList{"", "SU:"} << "null";
        // "SU:7" and "7" are the same id, and a single id is one $eq without an $or.
        QTest::newRow("one, twice") << QStringList{"SU:7", "7"} << R"({"id":{"$eq":"7"}})";
        // Ids appear once each in order of first appearance, and empty actors are dropped.
        QTest::newRow("several, in order, once each")
            << QStringList{"SU:7", "SU:42", "SU:7", "", "SU:4"}
            << R"({"$or":[{"id":{"$eq":"7"}},{"id":{"$eq":"42"}},{"id":{"$eq":"4"}}]})";
    }
    void writersQuery() {
        QFETCH(QStringList, actors);
        QFETCH(QString, filter);
        // dump() with no indent gives the compact text compared here.
        QCOMPARE(QString::fromStdString(writersFilter(actors).dump()), filter);
    }
};

QTEST_GUILESS_MAIN(FeedFormatsTest)
#include "tst_feed_formats.moc"
