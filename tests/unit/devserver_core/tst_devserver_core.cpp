/*
 * Checks the dev server's small helpers directly: query-list and form decoding, multipart body
 * splitting, JWT verification with one expected failure per token, ISO time text and random
 * tokens, a JSON writer compared with nlohmann's dump, and isoNow's ordering. Data-driven slots
 * declare columns in their _data twin and QFETCH them by name, so each row runs the checking slot
 * once. Every check goes through a free function or a default-built HttpRequest; no test shares
 * state with another.
 */
#include "http.h"
#include "json_writer.h"
#include "jwt.h"
#include "util.h"

#include <QTest>
#include <QTimeZone>

using namespace dev;

namespace {
// A request carrying only a query, so queryList is exercised without headers or body.
HttpRequest withQuery(const QString &encoded) {
    HttpRequest request;
    request.query = QUrlQuery(encoded);
    return request;
}
}  // namespace

class DevserverCoreTest : public QObject {
    Q_OBJECT
private slots:
    void queryLists_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("comma list") << "k=a,b" << QStringList{"a", "b"};
        QTest::newRow("bracket keys") << "k[]=a&k[]=b" << QStringList{"a", "b"};
        // %5B%5D is the encoded "[]", and %20 inside a value decodes to a blank.
        QTest::newRow("encoded bracket keys") << "k%5B%5D=a&k%5B%5D=b%20c" << QStringList{"a", "b c"};
        QTest::newRow("plus is a blank") << "k=a+b" << QStringList{"a b"};
        // Only the exact key counts: "kk" is not "k".
        QTest::newRow("other keys ignored") << "kk=a&k=x" << QStringList{"x"};
        // A missing key yields an empty list.
        QTest::newRow("absent") << "other=1" << QStringList{};
    }
    void queryLists() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(withQuery(query).queryList(QStringLiteral("k")), expected);
    }

    void forms() {
        // Both %20 and + decode to a blank, encoded & and = stay inside the value, and a key with
        // an empty value or no "=" is still present.
        const auto form = parseForm("username=a%20b+c&password=p%26w%3D1&player_id=&flag");
        QCOMPARE(form.value(QStringLiteral("username")), QStringLiteral("a b c"));
        QCOMPARE(form.value(QStringLiteral("password")), QStringLiteral("p&w=1"));
        QVERIFY(form.contains(QStringLiteral("player_id")));
        QVERIFY(form.contains(QStringLiteral("flag")));
    }

    void multipart() {
        HttpRequest request;
        request.headers.insert("content-type", "multipart/form-data; boundary=XyZ");
        // The boundary comes from the content-type header; a part's data ends at the CRLF before
        // the next delimiter, so the CRLF inside "PNG\r\nDATA" is kept.
        request.body = "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
                       "Content-Type: image/png\r\n\r\nPNG\r\nDATA\r\n--XyZ\r\n"
                       "Content-Disposition: form-data; name=\"user\"\r\n\r\nbob\r\n--XyZ--\r\n";
        QList<MultipartPart> parts;
        QVERIFY(parseMultipart(request, parts));
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].name, QStringLiteral("file"));
        QCOMPARE(parts[0].fileName, QStringLiteral("a.png"));
        QCOMPARE(parts[0].contentType, QByteArray("image/png"));
        QCOMPARE(parts[0].data, QByteArray("PNG\r\nDATA"));
        QCOMPARE(parts[1].data, QByteArray("bob"));

        // The bodies fail for lacking any delimiter, for headers never closed by a blank line, and
        // for a part never followed by a delimiter.
        for (const QByteArray &broken : {QByteArray("no delimiter"), QByteArray("--XyZ\r\nno headers end"),
                                         QByteArray("--XyZ\r\nA: b\r\n\r\nunterminated")}) {
            request.body = broken;
            parts.clear();
            QVERIFY2(!parseMultipart(request, parts), broken.constData());
        }
        // A multipart content type without a boundary parameter cannot be split.
        request.headers.insert("content-type", "multipart/form-data");
        QVERIFY(!parseMultipart(request, parts));
    }

    void tokens_data() {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<int>("failure");
        const QByteArray secret = "s3cret";
        // Seconds since the epoch, the unit used by the exp, nbf and iat claims built below.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QTest::newRow("valid") << jwt::sign({{"user_id", "42"}}, secret) << int(jwt::Failure::None);
        QTest::newRow("missing") << QByteArray() << int(jwt::Failure::Missing);
        QTest::newRow("two parts") << QByteArray("a.b") << int(jwt::Failure::Malformed);
        QTest::newRow("other key") << jwt::sign({{"user_id", "42"}}, "other") << int(jwt::Failure::Signature);
        // Expiry 10 seconds in the past.
        QTest::newRow("expired") << jwt::sign({{"user_id", "42"}, {"exp", now - 10}}, secret) << int(jwt::Failure::Expired);
        // nbf and iat 600 seconds ahead each give their own failure.
        QTest::newRow("not yet valid") << jwt::sign({{"user_id", "42"}, {"nbf", now + 600}}, secret) << int(jwt::Failure::NotYetValid);
        QTest::newRow("issued later") << jwt::sign({{"user_id", "42"}, {"iat", now + 600}}, secret) << int(jwt::Failure::IssuedLater);
        QTest::newRow("no user") << jwt::sign({{"sub", "42"}}, secret) << int(jwt::Failure::NoUser);
        // A user_id that is a number, not a string, counts as no user.
        QTest::newRow("numeric user") << jwt::sign({{"user_id", 42}}, secret) << int(jwt::Failure::NoUser);
        QByteArray none = jwt::sign({{"user_id", "42"}}, secret);
        // Replaces the header segment (everything before the first dot) with base64url of
        // {"alg":"none"}, keeping payload and signature; the expected answer is Malformed, not
        // Signature.
        none.replace(0, none.indexOf('.'), QByteArray(R"({"alg":"none"})").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        QTest::newRow("alg none") << none << int(jwt::Failure::Malformed);
    }
    void tokens() {
        QFETCH(QByteArray, token);
        QFETCH(int, failure);
        // Every row is checked with "s3cret", so the "other key" row signed with "other" must fail
        // its signature.
        const auto result = jwt::verify(token, "s3cret");
        QCOMPARE(int(result.failure), failure);
        if (result.ok())
            QCOMPARE(result.userId, QStringLiteral("42"));
    }

    void timesAndTokens() {
        // Milliseconds since the epoch become UTC text with six fraction digits, so .123 prints as
        // .123000.
        QCOMPARE(isoTime(QDateTime::fromMSecsSinceEpoch(1714557600123, QTimeZone::utc())),
                 QStringLiteral("2024-05-01T10:00:00.123000Z"));
        // An argument of 9 gives a 12-character token, so the argument is not the character count.
        QCOMPARE(randomToken(9).size(), 12);
        QVERIFY(randomToken() != randomToken());
    }

    // The fast writer must give exactly the text nlohmann would.
    void writesJsonAsNlohmann_data() {
        QTest::addColumn<QString>("json");
        // The row covers the largest signed and unsigned 64-bit integers, negative fractions and a
        // very large double.
        QTest::newRow("scalars") << QStringLiteral("[null,true,false,0,-7,9223372036854775807,18446744073709551615,1.5,-0.25,1e300]");
        QTest::newRow("empty") << QStringLiteral("{\"a\":{},\"b\":[],\"c\":\"\"}");
        // C++ escaping doubles the backslashes; the JSON itself holds quote, backslash, slash, the
        // short escapes and control characters 0x01, 0x1f and 0x7f.
        QTest::newRow("escapes") << QStringLiteral("[\"quote \\\" back \\\\ slash / \\b\\f\\n\\r\\t\", \"\\u0001\\u001f\\u007f\"]");
        QTest::newRow("unicode") << QStringLiteral("{\"k\\u00e9y\":\"Zo\\u00eb \\ud83d\\ude00\",\"\\u043a\":[\"\\u00fc\"]}");
        // Keys stay in whatever order the Json type holds them, so both texts must list z before a
        // if that type keeps insertion order.
        QTest::newRow("nested order") << QStringLiteral("{\"z\":1,\"a\":{\"y\":[1,{\"b\":null}],\"x\":\"t\"}}");
    }
    void writesJsonAsNlohmann() {
        QFETCH(QString, json);
        const Json value = Json::parse(json.toStdString());
        // Parses once and compares both serialisations of the same value.
        QCOMPARE(QString::fromStdString(serializeJson(value)), QString::fromStdString(value.dump()));
    }

    // Records made back to back (channels, messages) must still sort in the order made.
    void nowNeverRepeats() {
        // Calls come back to back, often within one clock tick, yet each must be strictly later as
        // text.
        QString previous = isoNow();
        for (int i = 0; i < 1000; ++i) {
            const QString now = isoNow();
            QVERIFY2(now > previous, qPrintable(now + QStringLiteral(" after ") + previous));
            // Equal lengths make text order match time order.
            QCOMPARE(now.size(), previous.size());
            QVERIFY(parseIsoTime(now).isValid());
            previous = now;
        }
        // The forced increments must not drift more than 5 seconds from the real clock over 1000
        // calls.
        QVERIFY(qAbs(parseIsoTime(previous).msecsTo(QDateTime::currentDateTimeUtc())) < 5000);
    }
};

QTEST_GUILESS_MAIN(DevserverCoreTest)
#include "tst_devserver_core.moc"
