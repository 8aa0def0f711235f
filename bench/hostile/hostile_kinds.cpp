/*
 * Builds the list of malformed, oversized, slow and idle connection kinds aimed at the server
 * under test, and runs one kind at a time through KindRun. Each Kind carries a name, how many
 * attempts run at once, how long an attempt may wait, the outcomes that count as expected and a
 * plan that drives a connected RawAttempt. KindRun::start either opens every idle connection in
 * batches and holds them until time is up, or keeps `concurrency` attempts running, replacing each
 * finished one until the time or the attempt cap is reached. finishIfDone emits done once, and
 * unexpected() then counts the outcomes that are not in the kind's expected list.
 */
#include "hostile_kinds.h"

#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

namespace {

// Both bounds are inclusive, so pick(r, 1, 16) can return 1 or 16.
int pick(std::mt19937 &random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

// Each byte is the low 8 bits of one generator draw, so any byte value from 0 to 255 can appear,
// including CR, LF and NUL.
QByteArray randomBytes(std::mt19937 &random, int size) {
    QByteArray out(size, Qt::Uninitialized);
    for (char &c : out)
        c = char(random() & 0xFF);
    return out;
}

// A chat request as the normal client would send it, for cutting short or trickling.
QByteArray chatRequest(const Target &t) {
    // Content-Length below is taken from this body's size, so the request is complete and valid
    // until a plan cuts or slows it.
    const QByteArray body = R"({"message":{"text":"hello"}})";
    return "POST /channels/messaging/hostile/message?api_key=" + t.apiKey.toUtf8()
           + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + t.token.toUtf8()
           + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Builds a raw WebSocket upgrade to /connect that carries the same api_key, authorization and
// percent-encoded user json as a normal client, so the socket can sign in before the bad frames
// are sent.
QByteArray upgradeRequest(const Target &t) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api_key"), t.apiKey);
    query.addQueryItem(QStringLiteral("authorization"), t.token);
    const std::string json = nlohmann::json{{"user_id", t.userId.toStdString()},
                                            {"user_details", {{"id", t.userId.toStdString()}}}}.dump();
    query.addQueryItem(QStringLiteral("json"), QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(json))));
    return "GET /connect?" + query.toString(QUrl::FullyEncoded).toUtf8()
           + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

}  // namespace

std::vector<Kind> hostileKinds(const Target &t, int slowClients, int idleConnections) {
    // Each attempt may wait 5,000 ms longer than the server's own request timeout, so the server's
    // timeout fires first and its answer can be seen.
    const int answerMs = t.requestTimeoutMs + 5000;
    // Garbage may be refused in many ways, so any of these statuses counts as expected for random
    // bytes.
    const QStringList refusals{QStringLiteral("400"), QStringLiteral("404"), QStringLiteral("405"), QStringLiteral("408"),
                               QStringLiteral("413"), QStringLiteral("414"), QStringLiteral("431"),
                               QStringLiteral("501"), QStringLiteral("505")};
    std::vector<Kind> kinds;

    // Random bytes, half of them ended as a request head would be.
    kinds.push_back({QStringLiteral("random bytes"), 8, answerMs, refusals, [](RawAttempt &a, std::mt19937 &r) {
        // Sizes run from 1 to 16,384 bytes; on about half the draws a blank line is added so the
        // bytes end like a complete request head.
        QByteArray bytes = randomBytes(r, pick(r, 1, 16 * 1024));
        if (r() % 2)
            bytes += "\r\n\r\n";
        a.send(bytes);
    }});
    // A real request cut at a random place by the client.
    kinds.push_back({QStringLiteral("truncated requests"), 8, answerMs, {QStringLiteral("cut by the client")},
                     [t](RawAttempt &a, std::mt19937 &r) {
        const QByteArray request = chatRequest(t);
        // The cut keeps 1 to size-1 bytes, so at least one byte is sent and the request is never
        // complete.
        a.send(request.left(pick(r, 1, int(request.size()) - 1)));
        a.cutAfter(pick(r, 0, 50));
    }});
    // Request lines from just over the limit to megabytes.
    kinds.push_back({QStringLiteral("long request line"), 4, answerMs, {QStringLiteral("414")}, [](RawAttempt &a, std::mt19937 &r) {
        // Lengths are either 256 KiB + 1 to 512 KiB or 512 KiB to 4 MiB, chosen with even odds.
        const int length = r() % 2 ? pick(r, 256 * 1024 + 1, 512 * 1024) : pick(r, 512 * 1024, 4 * 1024 * 1024);
        // The generator returns "GET /" plus up to 64 KiB of 'a' at offset 0, then 64 KiB blocks
        // of 'a' while the offset is below length, then the end of the request line and the blank
        // line.
        a.stream(length + 20, [length](qint64 offset) {
            return offset == 0 ? QByteArray("GET /") + QByteArray(std::min(length, 64 * 1024), 'a')
                               : offset < length ? QByteArray(64 * 1024, 'a') : QByteArray(" HTTP/1.1\r\n\r\n");
        });
    }});
    // Too many header lines, or header lines too long together.
    kinds.push_back({QStringLiteral("oversized headers"), 4, answerMs, {QStringLiteral("431")}, [](RawAttempt &a, std::mt19937 &r) {
        QByteArray head = "GET /app/health HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (r() % 2) {
            // Either 101 to 5,000 short numbered headers, or a single header whose value is 64 KiB
            // to 2 MiB long.
            const int count = pick(r, 101, 5000);
            for (int i = 0; i < count; ++i)
                head += "X-Filler-" + QByteArray::number(i) + ": x\r\n";
        } else {
            head += "X-Filler: " + QByteArray(pick(r, 64 * 1024, 2 * 1024 * 1024), 'x') + "\r\n";
        }
        a.send(head + "\r\n");
    }});
    // A real request, one byte a second.
    kinds.push_back({QStringLiteral("slow clients"), slowClients, answerMs, {QStringLiteral("408")},
                     [t](RawAttempt &a, std::mt19937 &) { a.trickle(chatRequest(t), 1000); }});
    // Bodies declared (or, chunked, sent) past the limit, sent as fast as they are taken.
    kinds.push_back({QStringLiteral("body over the limit"), 2, answerMs, {QStringLiteral("413")}, [t](RawAttempt &a, std::mt19937 &r) {
        // The declared size is maxBodyBytes + 1 up to 2 × maxBodyBytes + 1; with a 1,000,000-byte
        // limit that is 1,000,001 to 2,000,001 bytes.
        const qint64 over = t.maxBodyBytes + 1 + std::uniform_int_distribution<qint64>(0, t.maxBodyBytes)(r);
        const bool chunked = r() % 2;
        a.send("POST /channels/messaging/hostile/image?api_key=" + t.apiKey.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: "
               + t.token.toUtf8() + "\r\nContent-Type: application/octet-stream\r\n"
               + (chunked ? QByteArray("Transfer-Encoding: chunked\r\n") : "Content-Length: " + QByteArray::number(over) + "\r\n") + "\r\n");
        const QByteArray piece(64 * 1024, 'z');
        const QByteArray chunk = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        // Without chunking, exactly `over` bytes of 'z' are streamed. With chunking, over / 65,536
        // whole chunks are streamed, each with a hex size line, the piece and a CRLF, so each
        // chunk is 65,545 bytes on the wire.
        a.stream(chunked ? over / piece.size() * chunk.size() : over, [piece, chunk, chunked](qint64) { return chunked ? chunk : piece; });
    }});
    // Invalid frames and frames over the size limit on a signed-in WebSocket.
    kinds.push_back({QStringLiteral("bad WebSocket frames"), 4, answerMs,
                     {QStringLiteral("WebSocket close 1002"), QStringLiteral("WebSocket close 1009")},
                     [t](RawAttempt &a, std::mt19937 &r) {
        // Variants 0 to 4 map to the numbered cases, and 5 falls to the default branch.
        const int variant = pick(r, 0, 5);
        // The frames are only sent after the upgrade succeeds, which is why this callback is
        // registered before the upgrade request goes out.
        a.expectUpgrade([variant, t](RawAttempt &ws) {
            const QByteArray text = R"({"type":"health.check"})";
            switch (variant) {
            case 0: ws.send(RawAttempt::frame(0x1, text, true, 0x4)); break;   // reserved bit
            case 1: ws.send(RawAttempt::frame(0x3, text)); break;              // unknown opcode
            case 2: ws.send(RawAttempt::frame(0x9, QByteArray(200, 'p'))); break;  // control frame too long
            case 3: ws.send(RawAttempt::frame(0x0, text)); break;              // continuation of nothing
            case 4: ws.send(RawAttempt::frame(0x1, QByteArray(int(t.maxWebSocketMessageBytes) + 1, 'x'))); break;
            default: {  // a frame header announcing gigabytes
                // Keeps only the first two header bytes of a real 70,000-byte frame, then appends
                // its own extended length field, four more bytes and 64 KiB of payload.
                QByteArray header = RawAttempt::frame(0x2, QByteArray(70000, 'x')).left(2);
                header += QByteArray::fromHex("0000000100000000") + "\x12\x34\x56\x78" + QByteArray(64 * 1024, 'y');
                ws.send(header);
            }
            }
        });
        a.send(upgradeRequest(t));
    }});
    // Connections that never send a byte, all open at once.
    kinds.push_back({QStringLiteral("idle connections"), idleConnections, 0,
                     {QStringLiteral("still open"), QStringLiteral("closed by the server")}, [](RawAttempt &, std::mt19937 &) {}});
    return kinds;
}

// The seeded generator makes a run repeatable for a given seed, because every attempt's own seed
// is drawn from it in launch order.
KindRun::KindRun(const Target &target, Kind kind, int seconds, int maxCount, quint32 seed, QObject *parent)
    : QObject(parent), m_target(target), m_kind(std::move(kind)), m_seconds(seconds), m_maxCount(maxCount), m_random(seed) {}

void KindRun::start() {
    m_clock.start();
    if (m_kind.timeoutMs == 0) {
        // Idle connections: all opened (a batch at a time), held for the run, then counted.
        auto *opener = new QTimer(this);
        connect(opener, &QTimer::timeout, this, [this, opener] {
            // Opens at most 100 connections per 5 ms tick until `concurrency` have been tried;
            // with 10,000 idle connections that takes 100 ticks.
            for (int i = 0; i < 100 && m_tried < m_kind.concurrency; ++i)
                launch();
            if (m_tried >= m_kind.concurrency)
                opener->stop();
        });
        opener->start(5);
        QTimer::singleShot(m_seconds * 1000, this, [this, opener] {
            opener->stop();
            m_stopping = true;
            // Iterates over a copy, because attemptFinished erases from m_idle and may run while
            // this loop is still going.
            const auto idle = m_idle;
            for (RawAttempt *a : idle)
                a->abort();
            finishIfDone();
        });
        return;
    }
    // Timed kinds stop launching replacements once m_seconds have passed; attempts that are still
    // running are allowed to finish.
    QTimer::singleShot(m_seconds * 1000, this, [this] {
        m_stopping = true;
        finishIfDone();
    });
    for (int i = 0; i < m_kind.concurrency; ++i)
        launch();
}

void KindRun::launch() {
    // No attempt starts after the stop. Timed kinds stop at m_maxCount tries, while idle kinds are
    // capped by the opener's check against concurrency.
    if (m_stopping || (m_kind.timeoutMs > 0 && m_tried >= m_maxCount))
        return;
    ++m_tried;
    ++m_running;
    auto *attempt = new RawAttempt(m_target.port, m_kind.timeoutMs, this);
    // The plan gets a fresh generator seeded from this value when it connects, so its random
    // choices do not depend on the order in which connections complete.
    const quint32 seed = m_random();
    attempt->onConnected([this, seed](RawAttempt &a) {
        std::mt19937 random(seed);
        m_kind.plan(a, random);
    });
    connect(attempt, &RawAttempt::finished, this, [this, attempt] { attemptFinished(attempt); });
    if (m_kind.timeoutMs == 0)
        m_idle.push_back(attempt);
}

void KindRun::attemptFinished(RawAttempt *attempt) {
    --m_running;
    // Outcomes are tallied by their text, which is matched against Kind::expected in unexpected().
    ++m_outcomes[attempt->outcome()];
    m_maxSent = std::max(m_maxSent, attempt->sentBytes());
    // For attempts that are not idle this erase finds nothing and does nothing.
    std::erase(m_idle, attempt);
    attempt->deleteLater();
    // Each finished timed attempt is replaced at once, which keeps about `concurrency` attempts
    // running until the stop or the cap.
    if (m_kind.timeoutMs > 0 && !m_stopping)
        launch();
    finishIfDone();
}

void KindRun::finishIfDone() {
    // The run is finished only when no attempt is running and either time is up or the timed cap
    // has been reached.
    const bool allTried = m_stopping || (m_kind.timeoutMs > 0 && m_tried >= m_maxCount);
    if (m_done || m_running > 0 || !allTried)
        return;
    // m_done makes sure done() is emitted exactly once, even though both the stop timer and each
    // finished attempt call this method.
    m_done = true;
    emit done();
}

int KindRun::unexpected() const {
    // Sums the counts of every outcome that is not listed in the kind's expected outcomes; a run
    // where every outcome was expected returns 0.
    int count = 0;
    for (auto it = m_outcomes.begin(); it != m_outcomes.end(); ++it)
        if (!m_kind.expected.contains(it.key()))
            count += it.value();
    return count;
}
