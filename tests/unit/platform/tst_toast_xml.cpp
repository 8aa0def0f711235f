// The Windows toast XML: escaping, characters XML cannot carry, the timestamp's form, and
// that whatever a message holds makes a document an XML parser accepts.

#include "toast_xml.h"

#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

// Each test builds the toast through platform::toastXml and reads it back with QXmlStreamReader,
// so a passing row means a real XML parser accepted the document.
class ToastXmlTest : public QObject {
    Q_OBJECT

    static QStringList textsOf(const QString &xml) {
        // Collects the content of every text element in document order; with the fields used here
        // that is the title first, then the body.
        QXmlStreamReader reader(xml);
        QStringList texts;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("text"))
                texts << reader.readElementText();
        }
        // On a parse error the result is a one-entry list starting with "ERROR: ", so a failing
        // QCOMPARE prints the parser's message rather than a partial list of texts.
        return reader.hasError() ? QStringList{QStringLiteral("ERROR: ") + reader.errorString()} : texts;
    }

private slots:
    void textsEscapedAndCleaned_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::addColumn<QString>("readBack");
        // A character outside the Basic Multilingual Plane, held in QString as a surrogate pair;
        // it must pass through whole, unlike the lone surrogates below.
        const QString emoji = QString::fromUtf8("hi \xF0\x9F\x98\x80");
        QTest::newRow("plain") << "hello" << "hello" << "hello";
        QTest::newRow("markup") << "a & b < c > d \"e\" 'f'" << "a &amp; b &lt; c &gt; d &quot;e&quot; &apos;f&apos;"
                                << "a & b < c > d \"e\" 'f'";
        // QChar(0) is appended on its own because a char literal would end at the NUL. The bell
        // and the NUL are dropped, while tab and newline, which XML allows, are kept.
        QTest::newRow("control characters") << QString("bell\x07 nul") + QChar(0) + "x\ttab\nline"
                                            << "bell nulx\ttab\nline" << "bell nulx\ttab\nline";
        // U+FFFE and U+FFFF are not XML characters and are removed, leaving just "ab".
        QTest::newRow("non-characters") << QString("a") + QChar(0xFFFE) + QChar(0xFFFF) + "b" << "ab" << "ab";
        QTest::newRow("emoji kept") << emoji << emoji << emoji;
        // A high and a low surrogate split by "b", so neither forms a pair and both are dropped.
        QTest::newRow("lone surrogates") << QString("a") + QChar(0xD83D) + "b" + QChar(0xDE00) << "ab" << "ab";
    }
    void textsEscapedAndCleaned() {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QFETCH(QString, readBack);
        QCOMPARE(platform::escapeXmlText(text), escaped);
        // An XML parser accepts the document and reads the cleaned text back.
        const QString xml = platform::toastXml({QStringLiteral("Bob & co"), text, {}, QStringLiteral("messaging:1"), {}});
        QCOMPARE(textsOf(xml), QStringList({QStringLiteral("Bob & co"), readBack}));
    }

    void timestampInUtcWithOneZ_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("stamp");
        // The 917 milliseconds are dropped: the stamp carries whole seconds only.
        QTest::newRow("utc with milliseconds") << QDateTime(QDate(2024, 3, 7), QTime(9, 5, 42, 917), Qt::UTC)
                                               << "2024-03-07T09:05:42Z";
        // 04:05:42 at UTC−5 plus five hours gives 09:05:42Z.
        QTest::newRow("offset converted") << QDateTime(QDate(2024, 3, 7), QTime(4, 5, 42), Qt::OffsetFromUTC, -5 * 3600)
                                          << "2024-03-07T09:05:42Z";
        // 23:30 at UTC−1 on 31 December becomes 00:30 UTC the next day, so the date and the year
        // roll over too.
        QTest::newRow("across midnight") << QDateTime(QDate(2024, 12, 31), QTime(23, 30, 0), Qt::OffsetFromUTC, -3600)
                                         << "2025-01-01T00:30:00Z";
    }
    void timestampInUtcWithOneZ() {
        QFETCH(QDateTime, time);
        QFETCH(QString, stamp);
        QCOMPARE(platform::toastTimestamp(time), stamp);
        const QString xml = platform::toastXml({QStringLiteral("t"), QStringLiteral("b"), {}, {}, time});
        QVERIFY(xml.contains(QStringLiteral("displayTimestamp=\"%1\"").arg(stamp)));
        // The title, the body and the element names hold no Z, so a single Z in the whole document
        // means the stamp's suffix is not doubled.
        QCOMPARE(xml.count(QLatin1Char('Z')), 1);
    }

    void pictureAndLaunchAttributes() {
        const QString xml = platform::toastXml(
            {QStringLiteral("Bob"), QStringLiteral("hi"), QStringLiteral("/tmp/pictures/a b&c.png"),
             QStringLiteral("messaging:\"x\""), {}});
        QXmlStreamReader reader(xml);
        QString launch;
        QString src;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (reader.name() == QLatin1String("toast"))
                launch = reader.attributes().value("launch").toString();
            if (reader.name() == QLatin1String("image"))
                src = reader.attributes().value("src").toString();
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(launch, QStringLiteral("messaging:\"x\""));
        // src holds a file URL; toLocalFile decodes it back to the exact path.
        QCOMPARE(QUrl(src).toLocalFile(), QStringLiteral("/tmp/pictures/a b&c.png"));
        // A default-constructed timestamp leaves the attribute out altogether.
        QVERIFY(!xml.contains(QLatin1String("displayTimestamp")));
    }
};

QTEST_MAIN(ToastXmlTest)
#include "tst_toast_xml.moc"
