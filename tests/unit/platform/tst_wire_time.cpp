// The date-time texts every service and record uses, read and written by one module.

#include "wire_time.h"

#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace platform;

// Each text is read both as UTF-8 bytes and as UTF-16, and the readers, writers and local-time
// helpers are checked against QDateTime values built here.
class WireTimeTest : public QObject {
    Q_OBJECT

    static QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        // The expected whole second, built in UTC so that toSecsSinceEpoch gives the same count
        // the reader should produce.
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
    }

private slots:
    void initTestCase() {
        // A zone with a daylight-saving gap, for the local-time rows.
        qputenv("TZ", "Europe/Berlin");
        // tzset makes the C library take the new TZ now, before any row converts local time; in
        // this zone 2024-03-31 jumps from 02:00 to 03:00, which the skipped-time row depends on.
        tzset();
    }

    void reads_data() {
        QTest::addColumn<QString>("text");
        // An invalid QDateTime here means both readers must return no value, and the other columns
        // are then ignored.
        QTest::addColumn<QDateTime>("second");  // the whole second; invalid: the text is refused
        QTest::addColumn<int>("nanos");
        QTest::addColumn<bool>("zoned");
        const QDateTime at = utc(2024, 5, 1, 10);
        QTest::newRow("Z, no fraction") << "2024-05-01T10:00:00Z" << at << 0 << true;
        QTest::newRow("one fractional digit") << "2024-05-01T10:00:00.5Z" << at << 500000000 << true;
        QTest::newRow("milliseconds") << "2024-05-01T10:00:00.123Z" << at << 123000000 << true;
        QTest::newRow("microseconds") << "2024-05-01T10:00:00.123456Z" << at << 123456000 << true;
        QTest::newRow("nanoseconds") << "2024-05-01T10:00:00.123456789Z" << at << 123456789 << true;
        // Digits past the ninth are cut, not rounded: .1234567899 gives 123456789, not 123456790.
        QTest::newRow("digits past nanoseconds dropped") << "2024-05-01T10:00:00.1234567899Z" << at << 123456789 << true;
        QTest::newRow("comma before the fraction") << "2024-05-01T10:00:00,25Z" << at << 250000000 << true;
        QTest::newRow("lower-case t and z") << "2024-05-01t10:00:00z" << at << 0 << true;
        QTest::newRow("blank separator") << "2024-05-01 10:00:00Z" << at << 0 << true;
        QTest::newRow("offset") << "2024-05-01T12:00:00+02:00" << at << 0 << true;
        // The offset is subtracted: 22:30 plus 11:30 is 34:00 on April 30, which is 10:00 on May 1
        // UTC.
        QTest::newRow("negative offset across midnight") << "2024-04-30T22:30:00-11:30" << at << 0 << true;
        QTest::newRow("offset without colon") << "2024-05-01T12:00:00+0200" << at << 0 << true;
        // An offset of whole hours: 07:00 at -03 is 10:00 UTC, and the single fraction digit 5
        // becomes 500000000 nanoseconds.
        QTest::newRow("offset in hours") << "2024-05-01T07:00:00.5-03" << at << 500000000 << true;
        // A text without a zone is still counted as UTC seconds here; only the zoned flag tells it
        // apart.
        QTest::newRow("activity time without zone") << "2024-05-01T10:00:00.123456" << at << 123456000 << false;
        QTest::newRow("no seconds") << "2024-05-01T10:00Z" << at << 0 << true;
        QTest::newRow("date only") << "2024-05-01" << utc(2024, 5, 1) << 0 << false;
        QTest::newRow("blanks around") << " 2024-05-01T10:00:00Z\n" << at << 0 << true;
        QTest::newRow("before 1970") << "1969-12-31T23:59:59.25Z" << utc(1969, 12, 31, 23, 59, 59) << 250000000 << true;
        QTest::newRow("leap day") << "2024-02-29T23:59:59Z" << utc(2024, 2, 29, 23, 59, 59) << 0 << true;
        QTest::newRow("leap day of a 400th year") << "2000-02-29T00:00:00Z" << utc(2000, 2, 29) << 0 << true;
        // Second 60 rolls into the first second of the next day.
        QTest::newRow("leap second") << "2016-12-31T23:59:60Z" << utc(2017, 1, 1) << 0 << true;
        QTest::newRow("far future") << "9999-12-31T23:59:59.999999Z" << utc(9999, 12, 31, 23, 59, 59) << 999999000 << true;

        // A default-constructed QDateTime is invalid, which marks every row below as refused.
        const QDateTime refused;
        // Each of these has one fault: trailing or misplaced characters, a field out of range
        // (1900 and 2023 have no February 29), a missing or short part, or an unpadded field.
        for (const char *text : {"", "   ", "yesterday", "2024-05-01T10:00:00Zx", "2024-05-01T10:00:00 Z",
                                 "2024-00-01T10:00:00Z", "2024-13-01T10:00:00Z", "2024-05-00T10:00:00Z",
                                 "2024-04-31T10:00:00Z", "2023-02-29T10:00:00Z", "1900-02-29T10:00:00Z",
                                 "2024-05-01T24:00:00Z", "2024-05-01T10:60:00Z", "2024-05-01T10:00:61Z",
                                 "2024-05-01T10:00:00+24:00", "2024-05-01T10:00:00+01:60", "2024-05-01T10:00:00.Z",
                                 "2024-05-01T10:00:00.", "2024-05-01T10:00.5Z", "2024-05-01T10", "2024-05-01T",
                                 "2024-05-01T10:00:00+", "2024-05-01T10:00:00+02:", "2024-05-01T10:00:00+020",
                                 "2024-05-01Z", "2024-5-01T10:00:00Z", "24-05-01T10:00:00Z", "2024-05-01X10:00:00Z",
                                 "2024-05-01T10:00:00.12a", "+2024-05-01T10:00:00Z", "2024-05-01T10:00:00Z\x01"})
            QTest::newRow(qPrintable(QStringLiteral("refused: \"%1\"").arg(QString::fromLatin1(text)))) << text << refused
                                                                                                      << 0 << false;
        // A digit outside ASCII is refused even though it counts as a digit in Unicode.
        QTest::newRow("refused: a digit of another script") << QStringLiteral("2024-05-01T10:00:0\u0660Z") << refused
                                                            << 0 << false;
    }
    void reads() {
        QFETCH(QString, text);
        QFETCH(QDateTime, second);
        QFETCH(int, nanos);
        QFETCH(bool, zoned);
        const QByteArray utf8 = text.toUtf8();
        const std::optional<WireTime> fromUtf8 = parseWireTime(std::string_view(utf8.constData(), utf8.size()));
        const std::optional<WireTime> fromUtf16 = parseWireTime(QStringView(text));
        QCOMPARE(fromUtf8.has_value(), second.isValid());
        QCOMPARE(fromUtf16.has_value(), second.isValid());
        if (!second.isValid())
            return;
        // Both readers must agree field by field, not only on acceptance.
        for (const WireTime &read : {*fromUtf8, *fromUtf16}) {
            QCOMPARE(read.seconds, second.toSecsSinceEpoch());
            QCOMPARE(read.nanos, nanos);
            QCOMPARE(read.zoned, zoned);
        }
        // Microseconds are the seconds times a million plus the nanoseconds cut to microseconds,
        // e.g. 1714557600 and 123456789 give 1714557600123456.
        QCOMPARE(fromUtf8->micros(), second.toSecsSinceEpoch() * 1000000 + nanos / 1000);
        // parseDateTime keeps only whole milliseconds: 123456789 nanoseconds adds 123 ms.
        QCOMPARE(parseDateTime(QStringView(text)), second.addMSecs(nanos / 1000000));
    }

    void writes_data() {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("text");  // with "Z"
        QTest::newRow("epoch") << 0LL << "1970-01-01T00:00:00.000000Z";
        QTest::newRow("microseconds") << 1714557600123456LL << "2024-05-01T10:00:00.123456Z";
        // Times before 1970 round down, not toward zero: -1 microsecond is the last microsecond of
        // 1969.
        QTest::newRow("one microsecond before 1970") << -1LL << "1969-12-31T23:59:59.999999Z";
        QTest::newRow("leap day") << utc(2024, 2, 29, 23, 59, 59).toSecsSinceEpoch() * 1000000 + 1
                                  << "2024-02-29T23:59:59.000001Z";
        QTest::newRow("long before 1970") << utc(1601, 1, 1).toSecsSinceEpoch() * 1000000 << "1601-01-01T00:00:00.000000Z";
    }
    void writes() {
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        QCOMPARE(formatWireTimeQ(micros), text);
        // Without the suffix the text is the same apart from the final Z.
        QCOMPARE(formatWireTimeQ(micros, ZoneSuffix::None), text.chopped(1));
        QCOMPARE(QString::fromStdString(formatWireTime(micros)), text);
        QCOMPARE(parseEpochMicros(formatWireTime(micros)), std::optional<EpochMicros>(micros));
        // The text written without a zone reads back as not zoned but with the same microseconds,
        // so zoneless texts are read as UTC.
        const std::optional<WireTime> activity = parseWireTime(formatWireTime(micros, ZoneSuffix::None));
        QVERIFY(activity && !activity->zoned);
        QCOMPARE(activity->micros(), micros);
        // C++ division truncates toward zero, so one is subtracted when the remainder is negative:
        // -1 microsecond gives 0 - 1 = -1 ms, the floor.
        QCOMPARE(dateTimeFromMicros(micros), QDateTime::fromMSecsSinceEpoch(micros / 1000 - (micros % 1000 < 0), QTimeZone::utc()));
    }

    // Records people write: a text without zone is their local time, and is written back so.
    void localTimes_data() {
        QTest::addColumn<QString>("text");
        // QDateTime(date, time) without a zone is local time, so these expectations are in the
        // Berlin zone set above.
        QTest::addColumn<QDateTime>("expected");  // invalid: refused
        QTest::addColumn<QString>("written");
        const QDate day(2024, 5, 1);
        QTest::newRow("wall clock") << "2024-05-01T10:20:30" << QDateTime(day, QTime(10, 20, 30))
                                    << "2024-05-01T10:20:30.000000";
        // The fraction is always written with six digits, so milliseconds are padded with zeros:
        // .123456 is read as 123 ms and written as .123000.
        QTest::newRow("milliseconds kept, the rest dropped")
            << "2024-05-01T10:20:30.123456" << QDateTime(day, QTime(10, 20, 30, 123)) << "2024-05-01T10:20:30.123000";
        QTest::newRow("date only") << "2024-05-01" << QDateTime(day, QTime(0, 0)) << "2024-05-01T00:00:00.000000";
        // A text with an offset is kept in UTC rather than local time: 10:20:30+02:00 becomes
        // 08:20:30 and is written with Z.
        QTest::newRow("zoned stays UTC") << "2024-05-01T10:20:30+02:00"
                                         << QDateTime(day, QTime(8, 20, 30), QTimeZone::utc())
                                         << "2024-05-01T08:20:30.000000Z";
        // 02:30 does not exist on that day in Berlin, so the reading is refused rather than
        // shifted.
        QTest::newRow("skipped by daylight saving") << "2024-03-31T02:30:00" << QDateTime() << QString();
        // A one-digit offset is not a time.
        QTest::newRow("not a time") << "2024-05-01T10:20:30+2" << QDateTime() << QString();
    }
    void localTimes() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QFETCH(QString, written);
        const QDateTime read = parseDateTime(QStringView(text), Zoneless::Local);
        QCOMPARE(read.isValid(), expected.isValid());
        if (!expected.isValid())
            return;
        QCOMPARE(read, expected);
        // QDateTime equality compares instants only, so the spec is checked separately to tell
        // local from UTC.
        QCOMPARE(read.timeSpec(), expected.timeSpec());
        QCOMPARE(formatRecordDateTime(read), written);
        // What is written must read back as the same instant and spec.
        QCOMPARE(parseDateTime(QStringView(written), Zoneless::Local), read);
    }

    void writesRecordsInOtherZonesInUtc() {
        const QDateTime offset(QDate(2024, 5, 1), QTime(12, 0), QTimeZone(2 * 3600));
        // A fixed offset that is neither UTC nor local is written in UTC: 12:00 at +02:00 becomes
        // 10:00Z.
        QCOMPARE(formatRecordDateTime(offset), QStringLiteral("2024-05-01T10:00:00.000000Z"));
        // An invalid QDateTime counts as epoch zero.
        QCOMPARE(epochMicros(QDateTime()), EpochMicros(0));
    }
};

QTEST_GUILESS_MAIN(WireTimeTest)
#include "tst_wire_time.moc"
