#pragma once
// One client's HTTP/1.1 connection: reads its requests one at a time within HttpLimits and
// hands each whole request on; what breaks a limit is refused with a status and a body
// before anything more of it is read. A WebSocket upgrade hands the socket on unread.

#include "http.h"
#include "http_head.h"
#include "http_limits.h"

#include <QObject>
#include <QTcpSocket>

#include <functional>

namespace dev {

class HttpConnection : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Takes a whole request; its answer comes through `connection->respond`, now or later.
        std::function<void(HttpRequest, HttpConnection *connection)> request;
        // The answer that refuses a request to `path` (empty when unknown).
        std::function<HttpResponse(const QString &path, int status, const QString &reason)> refusal;
        // Takes over a socket whose WebSocket upgrade request is still unread in its buffer.
        std::function<void(QTcpSocket *)> upgrade;
    };

    // Takes `socket` over (as its child).
    HttpConnection(QTcpSocket *socket, const HttpLimits &limits, const Hooks &hooks, QObject *parent);

    // Answers the request under way: `headOnly` leaves the body out (HEAD).
    void respond(HttpResponse response, bool headOnly);
    // Refuses what is under way (or the connection itself) and closes once the peer has it.
    void refuse(int status, const QString &reason);
    // Closes at once, answering nothing.
    void abort();

    // No request under way: a candidate to close when connections run short.
    bool idle() const { return m_state == State::Idle; }
    qint64 lastActivityMs() const { return m_lastActivityMs; }
    // Enforces the time limits; the server calls it about twice a second.
    void checkDeadline(qint64 nowMs);

    // Milliseconds on a monotonic clock, for the time limits.
    static qint64 clockMs();

signals:
    // The connection is gone (closed, or handed on as a WebSocket); it deletes itself.
    void finished();

private:
    // Idle: between requests. Handling: a request is answered. Closing: refused, the answer
    // going out. Leaving: answered, the connection closing as the request asked.
    enum class State { Idle, Head, Body, Handling, Closing, Leaving, Done };
    void readAvailable();
    bool readHead();
    bool readBody();
    bool readChunked();
    void dispatch();
    void finish();
    void shutdownWhenWritten();

    QTcpSocket *m_socket;
    const HttpLimits m_limits;
    const Hooks m_hooks;
    State m_state = State::Idle;
    qint64 m_lastActivityMs = 0;
    qint64 m_startedMs = 0;  // first byte of the head, then of the body, then the refusal
    // The head as it arrives, and how far it has been scanned for line ends.
    QByteArray m_headBytes;
    qsizetype m_scanned = 0;
    qsizetype m_lineStart = 0;
    qsizetype m_requestLineEnd = -1;
    qint64 m_headerLines = 0;
    RequestHead m_head;
    QByteArray m_body;
    // Chunked bodies: where in the chunk framing the reader stands.
    enum class Chunk { Size, Data, DataEnd, Trailer } m_chunk = Chunk::Size;
    qint64 m_chunkLeft = 0;
    qint64 m_trailerBytes = 0;
};

}  // namespace dev
