// The devserver's reading of a request head: what it accepts, what it refuses and with
// which status, and how the head decides the body's framing and the connection's fate.

#include "http_connection.h"

#include <QtTest>

using dev::HttpLimits;
using dev::parseRequestHead;

// Feeds parseRequestHead raw heads without the closing blank line and checks the refusal status,
// the parsed request and the framing flags; HttpLimits() gives the defaults except where a test
// lowers one.
class TestHttpHead : public QObject {
    Q_OBJECT
private slots:
    // A status of 0 means the head is accepted; the rest expect 400 for malformed lines, 505 for
    // an unsupported version and 501 for an unknown transfer coding.
    void refusals_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("status");
        QTest::newRow("a plain GET") << QByteArray("GET /a?b=1 HTTP/1.1\r\nHost: x") << 0;
        // Bare LF line ends are accepted as well as CRLF.
        QTest::newRow("LF line ends") << QByteArray("GET / HTTP/1.0\nHost: x") << 0;
        QTest::newRow("random bytes") << QByteArray("\x16\x03\x01\x02\x00\x01") << 400;
        QTest::newRow("two words") << QByteArray("GET /") << 400;
        QTest::newRow("four words") << QByteArray("GET / x HTTP/1.1") << 400;
        QTest::newRow("method not a token") << QByteArray("G(T / HTTP/1.1") << 400;
        QTest::newRow("target not a path") << QByteArray("GET a HTTP/1.1") << 400;
        QTest::newRow("control character in the target") << QByteArray("GET /\x01 HTTP/1.1") << 400;
        QTest::newRow("HTTP/2") << QByteArray("GET / HTTP/2.0") << 505;
        QTest::newRow("no colon") << QByteArray("GET / HTTP/1.1\r\nHost x") << 400;
        QTest::newRow("blank before the colon") << QByteArray("GET / HTTP/1.1\r\nHost : x") << 400;
        // A line starting with whitespace would continue the previous header by folding; it is
        // refused.
        QTest::newRow("folded header") << QByteArray("GET / HTTP/1.1\r\nA: b\r\n c") << 400;
        QTest::newRow("control character in a value") << QByteArray("GET / HTTP/1.1\r\nA: b\x01") << 400;
        QTest::newRow("length not a number") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1x") << 400;
        QTest::newRow("negative length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: -1") << 400;
        // A length too large for any integer is refused with 400 rather than wrapping around.
        QTest::newRow("length past any size") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 99999999999999999999") << 400;
        QTest::newRow("two different lengths") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2") << 400;
        // Repeated Content-Length headers are accepted only when they agree.
        QTest::newRow("the same length twice") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2") << 0;
        // A head with both Content-Length and chunked coding is refused, so the body's framing is
        // never ambiguous.
        QTest::newRow("length and chunked") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 2\r\nTransfer-Encoding: chunked") << 400;
        QTest::newRow("unknown coding") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: gzip") << 501;
    }
    void refusals() {
        QFETCH(QByteArray, head);
        QFETCH(int, status);
        const dev::RequestHead parsed = parseRequestHead(head, HttpLimits());
        QCOMPARE(parsed.refusal, status);
        // A refusal must always carry a reason, and an accepted head none.
        QCOMPARE(parsed.reason.isEmpty(), status == 0);
    }

    void tooManyHeaderLines() {
        HttpLimits limits;
        // With the limit at 3, three header lines pass and a fourth yields 431.
        limits.maxHeaderCount = 3;
        QByteArray head = "GET / HTTP/1.1";
        for (int i = 0; i < 3; ++i)
            head += "\r\nX-" + QByteArray::number(i) + ": y";
        QCOMPARE(parseRequestHead(head, limits).refusal, 0);
        QCOMPARE(parseRequestHead(head + "\r\nX-3: y", limits).refusal, 431);
    }

    void request() {
        // The lowercase method, percent-encoded path and query, and space-padded Authorization
        // value test how the head is normalised.
        const dev::RequestHead parsed = parseRequestHead(
            "post /channels/a%20b/query?api_key=k&x=%2B HTTP/1.1\r\nAuthorization:  token \r\nContent-Length: 12", HttpLimits());
        QCOMPARE(parsed.request.method, QByteArray("POST"));
        // %20 in the path decodes to a space, and %2B in the query to "+" rather than a space.
        QCOMPARE(parsed.request.path, QStringLiteral("/channels/a b/query"));
        QCOMPARE(parsed.request.queryValue(QStringLiteral("api_key")), QStringLiteral("k"));
        QCOMPARE(parsed.request.queryValue(QStringLiteral("x")), QStringLiteral("+"));
        // Header names match regardless of case, and the value comes back trimmed.
        QCOMPARE(parsed.request.header("authorization"), QByteArray("token"));
        QCOMPARE(parsed.contentLength, qint64(12));
        QVERIFY(!parsed.chunked);
    }

    // Rows cover each version's default for keeping the connection, Connection overrides, and
    // tokens given in mixed case.
    void framingAndConnection_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("keepAlive");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("expectContinue");
        QTest::addColumn<bool>("webSocket");
        QTest::newRow("1.1 keeps the connection") << QByteArray("GET / HTTP/1.1") << true << false << false << false;
        QTest::newRow("1.1 asked to close") << QByteArray("GET / HTTP/1.1\r\nConnection: Close") << false << false << false << false;
        QTest::newRow("1.0 closes") << QByteArray("GET / HTTP/1.0") << false << false << false << false;
        QTest::newRow("1.0 asked to keep") << QByteArray("GET / HTTP/1.0\r\nConnection: keep-alive") << true << false << false << false;
        QTest::newRow("chunked upload") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: Chunked\r\nExpect: 100-continue")
                                        << true << true << true << false;
        QTest::newRow("WebSocket upgrade")
            << QByteArray("GET /connect HTTP/1.1\r\nConnection: keep-alive, Upgrade\r\nUpgrade: WebSocket") << true << false << false << true;
        QTest::newRow("upgrade without the connection token")
            << QByteArray("GET /connect HTTP/1.1\r\nUpgrade: websocket") << true << false << false << false;
    }
    void framingAndConnection() {
        QFETCH(QByteArray, head);
        const dev::RequestHead parsed = parseRequestHead(head, HttpLimits());
        QCOMPARE(parsed.refusal, 0);
        // QTEST compares each flag with the column of that name in the current row.
        QTEST(parsed.keepAlive, "keepAlive");
        QTEST(parsed.chunked, "chunked");
        QTEST(parsed.expectContinue, "expectContinue");
        QTEST(parsed.webSocket, "webSocket");
    }
};

QTEST_GUILESS_MAIN(TestHttpHead)
#include "tst_http_head.moc"
