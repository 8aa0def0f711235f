/*
 * Runs one client's HTTP/1.1 connection as a state machine. Idle waits for a request, Head gathers
 * and bounds the request head, Body reads a Content-Length or chunked body, and Handling waits for
 * respond() after the request hook. Closing follows a refusal, Leaving a non-keep-alive answer,
 * and Done deletes the object. readAvailable drives the reading states for as long as they
 * progress, and checkDeadline, called from outside with the current time, enforces the idle, head
 * and body time limits. A WebSocket upgrade hands the socket, with the request head still unread
 * in it, to the upgrade hook.
 */
#include "http_connection.h"

#include "paced_writer.h"

#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace dev {

namespace {

// A refused client gets this long to read its answer before the connection is cut.
constexpr qint64 kLingerMs = 2000;
// Longest chunk-size line of a chunked body.
constexpr qint64 kMaxChunkLineBytes = 1024;

}  // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, const HttpLimits &limits, const Hooks &hooks, QObject *parent)
    : QObject(parent), m_socket(socket), m_limits(limits), m_hooks(hooks), m_lastActivityMs(clockMs()) {
    // Parented to this object, the socket is deleted with the connection unless an upgrade hands
    // it on.
    socket->setParent(this);
    // The socket stops reading from the network when this much waits unread (the client
    // then waits too), so a client sending faster than its requests are handled costs
    // no more than this; a whole request head fits.
    socket->setReadBufferSize(m_limits.maxRequestLineBytes + m_limits.maxHeaderBytes + 64 * 1024);
    // Answers go out in several writes; without this, Nagle's algorithm and the peer's
    // delayed acknowledgement hold each answer back for tens of milliseconds.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, [this] {
        m_lastActivityMs = clockMs();
        readAvailable();
    });
    connect(socket, &QTcpSocket::disconnected, this, &HttpConnection::finish);
    // Bytes that arrived before readyRead was connected are read on the next event-loop turn,
    // after construction has finished.
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, [this] { readAvailable(); });
}

qint64 HttpConnection::clockMs() {
    using namespace std::chrono;
    // A steady clock keeps the deadlines unaffected by changes to the wall clock.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void HttpConnection::readAvailable() {
    // Loops while a step reports progress, so one readyRead can carry a head and its body;
    // dispatch leaves Handling, which stops the loop.
    for (;;) {
        bool progressed = false;
        switch (m_state) {
        case State::Idle:
        case State::Head: progressed = readHead(); break;
        case State::Body: progressed = readBody(); break;
        case State::Closing:
        // While winding down, input is thrown away so that unread bytes do not fill the read
        // buffer.
        case State::Leaving: m_socket->skip(m_socket->bytesAvailable()); return;
        case State::Handling:
        case State::Done: return;
        }
        if (!progressed)
            return;
    }
}

bool HttpConnection::readHead() {
    // Entering Head resets all scan state and opens a read transaction, so the bytes read stay
    // recoverable by rollback.
    if (m_state == State::Idle) {
        // Blank lines between requests are allowed.
        char c = 0;
        while (m_socket->peek(&c, 1) == 1 && (c == '\r' || c == '\n'))
            m_socket->skip(1);
        if (m_socket->bytesAvailable() == 0)
            return false;
        m_state = State::Head;
        m_startedMs = clockMs();
        m_head = RequestHead();
        m_headBytes.clear();
        m_scanned = m_lineStart = 0;
        m_requestLineEnd = -1;
        m_headerLines = 0;
        // What is read of the head stays in the socket, to hand a WebSocket upgrade on whole.
        m_socket->startTransaction();
    }
    // The 4 covers the request line's CRLF and the blank line's. Reading at most one byte past the
    // cap is enough to tell that a head is too long without holding any more of it.
    const qint64 cap = m_limits.maxRequestLineBytes + m_limits.maxHeaderBytes + 4;
    const QByteArray more = m_socket->read(cap + 1 - m_headBytes.size());
    if (more.isEmpty())
        return false;
    m_headBytes += more;

    qsizetype headEnd = -1;
    qsizetype blankLineStart = -1;
    // Scanning resumes at m_scanned, so each byte is examined once across calls. The first line
    // end marks the request line, an empty line ends the head, and every other line counts against
    // maxHeaderCount.
    for (; m_scanned < m_headBytes.size() && headEnd < 0; ++m_scanned) {
        if (m_headBytes[m_scanned] != '\n')
            continue;
        qsizetype length = m_scanned - m_lineStart;
        if (length > 0 && m_headBytes[m_scanned - 1] == '\r')
            --length;
        if (m_requestLineEnd < 0) {
            // Breaking with no request-line end makes lineBytes the whole buffer, which is then
            // past the limit and gives 414.
            if (length > m_limits.maxRequestLineBytes)
                break;
            m_requestLineEnd = m_scanned;
        } else if (length == 0) {
            headEnd = m_scanned + 1;
            blankLineStart = m_lineStart;
        } else if (++m_headerLines > m_limits.maxHeaderCount) {
            refuse(431, QStringLiteral("more than %1 header lines").arg(m_limits.maxHeaderCount));
            return false;
        }
        m_lineStart = m_scanned + 1;
    }
    const qsizetype lineBytes = m_requestLineEnd < 0 ? m_headBytes.size() : m_requestLineEnd;
    // m_requestLineEnd is the index of '\n', so the +1 allows the CR. Example: with a limit of 8,
    // "GET /abc\r\n" puts '\n' at 9, and 9 is not over 9.
    if (lineBytes > m_limits.maxRequestLineBytes + 1) {
        refuse(414, QStringLiteral("request line longer than %1 bytes").arg(m_limits.maxRequestLineBytes));
        return false;
    }
    // Counted from after the request line's '\n' through the blank line, so the blank line's CRLF
    // is included; the +2 allows it.
    const qsizetype headerBytes = (headEnd < 0 ? m_headBytes.size() : headEnd) - m_requestLineEnd - 1;
    if (m_requestLineEnd >= 0 && headerBytes > m_limits.maxHeaderBytes + 2) {
        refuse(431, QStringLiteral("header lines longer than %1 bytes together").arg(m_limits.maxHeaderBytes));
        return false;
    }
    if (headEnd < 0)
        return false;

    // Passes the request line and header lines, without the blank line, to parseRequestHead.
    RequestHead head = parseRequestHead(m_headBytes.first(blankLineStart - 1), m_limits);
    m_headBytes.clear();
    // Rollback puts the head back into the socket: an upgrade receives it whole, and otherwise
    // skip(headEnd) drops exactly the head, leaving any body bytes.
    m_socket->rollbackTransaction();
    if (head.refusal == 0 && head.webSocket) {
        m_state = State::Done;
        // With every signal from the socket disconnected and m_socket cleared, nothing here
        // touches the socket once the hook owns it.
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->setReadBufferSize(0);  // the WebSocket limits its frames itself
        QTcpSocket *socket = std::exchange(m_socket, nullptr);
        m_hooks.upgrade(socket);
        emit finished();
        deleteLater();
        return false;
    }
    m_socket->skip(headEnd);
    m_head = std::move(head);
    if (m_head.refusal != 0) {
        refuse(m_head.refusal, m_head.reason);
        return false;
    }
    if (m_head.contentLength > m_limits.maxBodyBytes) {
        refuse(413, QStringLiteral("request body of %1 bytes is over the limit of %2")
                        .arg(m_head.contentLength).arg(m_limits.maxBodyBytes));
        return false;
    }
    // A request without a body is dispatched at once; the state is then Handling, so the read loop
    // stops.
    if (!m_head.chunked && m_head.contentLength == 0) {
        dispatch();
        return true;
    }
    // 100 Continue is sent only after the head has passed every limit, so a body that would be
    // refused is never invited.
    if (m_head.expectContinue)
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    m_state = State::Body;
    m_startedMs = clockMs();
    m_body.clear();
    m_chunk = Chunk::Size;
    m_chunkLeft = m_trailerBytes = 0;
    return true;
}

bool HttpConnection::readBody() {
    if (m_head.chunked)
        return readChunked();
    // Reads no more than Content-Length still needs, so a pipelined next request stays in the
    // socket.
    const QByteArray part = m_socket->read(m_head.contentLength - m_body.size());
    if (part.isEmpty())
        return false;
    m_body += part;
    if (m_body.size() == m_head.contentLength)
        dispatch();
    return true;
}

bool HttpConnection::readChunked() {
    // Returns true with a whole line, or with limit+1 bytes that hold no line end, which the
    // caller refuses. False means wait for more. Example: 1025 bytes with no '\n' under a limit of
    // 1024 give a malformed chunk size.
    const auto readLine = [this](qint64 limit, QByteArray &line) {
        if (!m_socket->canReadLine()) {
            if (m_socket->bytesAvailable() > limit)
                line = m_socket->read(limit + 1);  // no line end within the limit
            return m_socket->bytesAvailable() > limit || !line.isEmpty();
        }
        line = m_socket->readLine(limit + 1);
        return true;
    };
    switch (m_chunk) {
    case Chunk::Size: {
        QByteArray line;
        if (!readLine(kMaxChunkLineBytes, line))
            return false;
        if (!line.endsWith('\n')) {
            refuse(400, QStringLiteral("malformed chunk size"));
            return false;
        }
        const qsizetype extension = line.indexOf(';');
        const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
        // At most 15 hex digits keeps the size within qint64. Chunk extensions after ';' are
        // ignored.
        bool ok = !digits.isEmpty() && digits.size() <= 15;
        const qint64 size = ok ? digits.toLongLong(&ok, 16) : 0;
        if (!ok || size < 0) {
            refuse(400, QStringLiteral("malformed chunk size"));
            return false;
        }
        // The announced chunk is checked against the body limit before any of it is read.
        if (m_body.size() + size > m_limits.maxBodyBytes) {
            refuse(413, QStringLiteral("request body is over the limit of %1 bytes").arg(m_limits.maxBodyBytes));
            return false;
        }
        m_chunkLeft = size;
        m_chunk = size == 0 ? Chunk::Trailer : Chunk::Data;
        return true;
    }
    case Chunk::Data: {
        const QByteArray part = m_socket->read(m_chunkLeft);
        if (part.isEmpty())
            return false;
        m_body += part;
        m_chunkLeft -= part.size();
        if (m_chunkLeft == 0)
            m_chunk = Chunk::DataEnd;
        return true;
    }
    case Chunk::DataEnd: {
        // Chunk data must be followed by CRLF or a bare LF. A lone CR, or nothing yet, waits for
        // more bytes; any other byte means the chunk ran longer than its size.
        char end[2] = {};
        const qint64 seen = m_socket->peek(end, 2);
        if (seen >= 1 && end[0] == '\n') {
            m_socket->skip(1);
        } else if (seen == 2 && end[0] == '\r' && end[1] == '\n') {
            m_socket->skip(2);
        } else if (seen < 2) {
            return false;
        } else {
            refuse(400, QStringLiteral("chunk longer than its size"));
            return false;
        }
        m_chunk = Chunk::Size;
        return true;
    }
    case Chunk::Trailer: {
        QByteArray line;
        if (!readLine(m_limits.maxHeaderBytes, line))
            return false;
        // Trailer lines are only counted against maxHeaderBytes, never kept; the blank line ends
        // the request.
        m_trailerBytes += line.size();
        if (!line.endsWith('\n') || m_trailerBytes > m_limits.maxHeaderBytes) {
            refuse(431, QStringLiteral("trailer lines longer than %1 bytes together").arg(m_limits.maxHeaderBytes));
            return false;
        }
        if (line == "\r\n" || line == "\n")
            dispatch();
        return true;
    }
    }
    return false;
}

void HttpConnection::dispatch() {
    m_state = State::Handling;
    // The request hook receives the request with its body and must later call respond() on this
    // connection.
    HttpRequest request = std::move(m_head.request);
    request.body = std::exchange(m_body, QByteArray());
    m_hooks.request(std::move(request), this);
}

void HttpConnection::respond(HttpResponse response, bool headOnly) {
    // An answer arriving in any other state, after abort or a second one for the same request, is
    // dropped.
    if (m_state != State::Handling)
        return;
    m_lastActivityMs = clockMs();
    // Head-only answers are always written at once and keep the full body's Content-Length; only
    // answers with a body can be paced.
    if (!headOnly && !response.delivery.plain()) {
        writePaced(m_socket, std::move(response));
    } else {
        QByteArray out = responseHead(response, false, !m_head.keepAlive);
        if (!headOnly)
            out += response.body;
        m_socket->write(out);
    }
    if (!m_head.keepAlive) {
        m_state = State::Leaving;
        // disconnectFromHost closes only after pending writes are flushed, so the answer still
        // reaches the client.
        m_socket->disconnectFromHost();
        return;
    }
    m_state = State::Idle;
    // Bytes of a pipelined request already buffered raise no new readyRead, so a read is queued.
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, [this] { readAvailable(); });
}

void HttpConnection::refuse(int status, const QString &reason) {
    // A connection is refused at most once; later limits or deadlines leave it alone.
    if (m_state == State::Closing || m_state == State::Leaving || m_state == State::Done)
        return;
    // Committing keeps the head bytes consumed; the skip below then drops the rest.
    if (m_socket->isTransactionStarted())
        m_socket->commitTransaction();
    const HttpResponse answer = m_hooks.refusal(m_head.request.path, status, reason);
    // A refusal always carries Connection: close.
    m_socket->write(responseHead(answer, false, true) + answer.body);
    m_state = State::Closing;
    m_startedMs = clockMs();
    m_headBytes.clear();
    m_body.clear();
    // The client may still be sending: closing with its bytes unread would reset the
    // connection and could lose the answer. So stop writing once the answer is out,
    // drop what still comes, and close when the client does (or after kLingerMs).
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::shutdownWhenWritten);
    m_socket->skip(m_socket->bytesAvailable());
}

void HttpConnection::shutdownWhenWritten() {
    if (m_socket->bytesToWrite() > 0)
        return;
    disconnect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::shutdownWhenWritten);
#ifdef Q_OS_UNIX
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
#else
    m_socket->disconnectFromHost();
#endif
}

void HttpConnection::abort() {
    if (m_state == State::Done)
        return;
    m_socket->abort();
    // finish checks for Done, so finished is emitted once even if abort also raises disconnected.
    finish();
}

void HttpConnection::finish() {
    if (m_state == State::Done)
        return;
    m_state = State::Done;
    emit finished();
    // deleteLater, because finish can run inside a socket signal handler.
    deleteLater();
}

void HttpConnection::checkDeadline(qint64 nowMs) {
    switch (m_state) {
    case State::Idle:
        if (nowMs - m_lastActivityMs > m_limits.idleTimeoutMs)
            abort();
        break;
    case State::Head:
        if (nowMs - m_startedMs > m_limits.requestTimeoutMs)
            refuse(408, QStringLiteral("the request head did not arrive within %1 ms").arg(m_limits.requestTimeoutMs));
        break;
    case State::Body: {
        const qint64 size = std::max<qint64>(m_head.contentLength, m_body.size());
        // Example: a 30000 ms timeout, 1,000,000 bytes and a minimum of 10000 bytes per second
        // allow 30000 + 100000 = 130000 ms. The max with 1 avoids dividing by zero, and for
        // chunked bodies the size is what has arrived so far.
        const qint64 allowed = m_limits.requestTimeoutMs + size * 1000 / std::max<qint64>(1, m_limits.minBodyBytesPerSecond);
        if (nowMs - m_startedMs > allowed)
            refuse(408, QStringLiteral("the request body did not arrive within %1 ms").arg(allowed));
        break;
    }
    case State::Closing:
        // Once kLingerMs has passed, the connection is cut even if the client never closed.
        if (nowMs - m_startedMs > kLingerMs)
            abort();
        break;
    case State::Handling:
    case State::Leaving:
    case State::Done: break;
    }
}

}  // namespace dev
