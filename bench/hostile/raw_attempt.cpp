/*
 * Drives one raw TCP connection to the devserver on loopback, with the bytes to send chosen by the
 * caller, and boils it down to one outcome string. The constructor connects and, unless the
 * timeout is 0 for an idle connection, arms a single timeout. On connect m_start runs, and on a
 * 101 answer m_afterUpgrade runs; send, trickle, stream and cutAfter write or cut. Incoming bytes
 * gather in m_in and are read as an HTTP answer head, or as WebSocket frames after an upgrade.
 * Every path goes through end, where the first outcome wins and finished is emitted.
 */
#include "raw_attempt.h"

#include <QHostAddress>
#include <QtEndian>

#include <memory>

namespace {
// Queued but unsent bytes above which a streaming attempt waits for the connection.
constexpr qint64 kQueuedBytes = 256 * 1024;
}  // namespace

RawAttempt::RawAttempt(quint16 port, int timeoutMs, QObject *parent) : QObject(parent), m_idle(timeoutMs == 0) {
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        if (m_start)
            m_start(*this);
    });
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
        m_in += m_socket.readAll();
        // Reading depends on whether a 101 answer has already switched the connection to frames.
        if (m_upgraded)
            readFrames();
        else
            readAnswer();
    });
    connect(&m_socket, &QTcpSocket::bytesWritten, this, [this] { writeMore(); });
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        // A partial answer such as "HTTP/1.1 413 …" that is then closed ends as "413 cut short";
        // for an idle connection any close is the server's doing.
        if (m_cutByClient)
            end(QStringLiteral("cut by the client"));
        else if (m_idle)
            end(QStringLiteral("closed by the server"));
        else if (m_in.startsWith("HTTP/"))
            end(QStringLiteral("%1 cut short").arg(QString::fromLatin1(m_in.mid(9, 3))));
        else if (m_upgraded)
            end(QStringLiteral("WebSocket closed without a close frame"));
        else
            end(QStringLiteral("closed without an answer"));
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A remote close also raises disconnected, which picks the outcome.
        if (error == QAbstractSocket::RemoteHostClosedError)
            return;  // `disconnected` tells
        // With nothing sent yet the error counts as a failed connection; after bytes went out it
        // counts as a reset.
        if (m_socket.state() != QAbstractSocket::ConnectedState && m_outcome.isEmpty())
            end(error == QAbstractSocket::ConnectionRefusedError || m_sent == 0
                    ? QStringLiteral("connection failed: ") + m_socket.errorString()
                    : QStringLiteral("reset: ") + m_socket.errorString());
    });
    if (!m_idle) {
        m_timeout.setSingleShot(true);
        connect(&m_timeout, &QTimer::timeout, this, [this] { end(QStringLiteral("no answer in time")); });
        m_timeout.start(timeoutMs);
    }
    m_socket.connectToHost(QHostAddress::LocalHost, port);
}

void RawAttempt::send(const QByteArray &bytes) {
    // m_sent counts bytes taken into the socket's buffer, not bytes the server has read.
    m_sent += m_socket.write(bytes);
}

void RawAttempt::trickle(const QByteArray &bytes, int intervalMs) {
    auto *timer = new QTimer(this);
    // The position is shared so it lasts across timer calls of the copied lambda; 10 bytes at 1000
    // ms take about 10 s.
    auto next = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, this, [this, timer, next, bytes] {
        if (*next >= bytes.size() || m_socket.state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        send(bytes.mid((*next)++, 1));
    });
    timer->start(intervalMs);
}

void RawAttempt::stream(qint64 total, std::function<QByteArray(qint64)> piece) {
    m_streamTotal = total;
    m_piece = std::move(piece);
    writeMore();
}

void RawAttempt::writeMore() {
    // Writing pauses once 256 KiB is queued and resumes on bytesWritten; with a 1000-byte total
    // and 300-byte pieces it sends 300, 300, 300 and 100.
    while (m_piece && m_streamed < m_streamTotal && m_socket.bytesToWrite() < kQueuedBytes
           && m_socket.state() == QAbstractSocket::ConnectedState) {
        const QByteArray part = m_piece(m_streamed).left(m_streamTotal - m_streamed);
        m_streamed += part.size();
        send(part);
    }
}

void RawAttempt::cutAfter(int ms) {
    QTimer::singleShot(ms, this, [this] {
        if (!m_outcome.isEmpty())
            return;
        // The flag is set before abort so that a disconnected raised by it reports the same cut.
        m_cutByClient = true;
        m_socket.abort();
        end(QStringLiteral("cut by the client"));
    });
}

void RawAttempt::abort() {
    if (!m_outcome.isEmpty())
        return;
    const bool open = m_socket.state() == QAbstractSocket::ConnectedState;
    m_socket.abort();
    // An idle connection still open when its run stops it counts as held; everything else counts
    // as unanswered.
    end(m_idle && open ? QStringLiteral("still open") : QStringLiteral("no answer in time"));
}

void RawAttempt::readAnswer() {
    for (;;) {
        // 100 Continue heads are dropped and the loop looks for the answer that follows.
        const qsizetype headEnd = m_in.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = m_in.left(headEnd);
        const QByteArray status = head.mid(9, 3);
        if (status == "100") {  // a go-ahead, the answer follows
            m_in.remove(0, headEnd + 4);
            continue;
        }
        // Only attempts with an after-upgrade step treat 101 as a switch to frames; for others it
        // is an answer like any other.
        if (status == "101" && m_afterUpgrade) {
            m_in.remove(0, headEnd + 4);
            m_upgraded = true;
            m_afterUpgrade(*this);
            readFrames();
            return;
        }
        qint64 length = 0;
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // The answer ends only once all of its Content-Length body has arrived; without that
        // header the length is 0 and the outcome says so.
        if (m_in.size() < headEnd + 4 + length)
            return;
        end(length > 0 ? QString::fromLatin1(status) : QString::fromLatin1(status) + QStringLiteral(" without a body"));
        return;
    }
}

void RawAttempt::readFrames() {
    // Frames from the server are not masked.
    while (m_in.size() >= 2) {
        // Only a close frame ends the attempt; other frames are dropped once complete, and a frame
        // still arriving waits for more bytes.
        const int opcode = m_in[0] & 0x0F;
        qint64 length = m_in[1] & 0x7F;
        qsizetype at = 2;
        if (length == 126) {
            if (m_in.size() < 4)
                return;
            length = qFromBigEndian<quint16>(m_in.constData() + 2);
            at = 4;
        } else if (length == 127) {
            if (m_in.size() < 10)
                return;
            length = qint64(qFromBigEndian<quint64>(m_in.constData() + 2));
            at = 10;
        }
        if (m_in.size() < at + length)
            return;
        if (opcode == 0x8) {
            // The bytes 0x88 0x02 0x03 0xF1 give "WebSocket close 1009"; a close with no payload
            // reports 1005.
            const int code = length >= 2 ? qFromBigEndian<quint16>(m_in.constData() + at) : 1005;
            end(QStringLiteral("WebSocket close %1").arg(code));
            return;
        }
        m_in.remove(0, at + length);
    }
}

void RawAttempt::end(const QString &outcome) {
    if (!m_outcome.isEmpty())
        return;
    m_outcome = outcome;
    m_timeout.stop();
    // Dropping the piece function stops any stream from writing more after the end.
    m_piece = nullptr;
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
    emit finished();
}

QByteArray RawAttempt::frame(int opcode, const QByteArray &payload, bool masked, int reservedBits) {
    QByteArray out;
    // The final-frame bit is always set and reservedBits go into the three bits below it; a
    // 125-byte payload takes one length byte, 300 bytes take 126 plus two, and 70000 bytes take
    // 127 plus eight.
    out.append(char(0x80 | (reservedBits << 4) | opcode));
    const char maskBit = masked ? char(0x80) : char(0);
    if (payload.size() < 126) {
        out.append(char(maskBit | payload.size()));
    } else if (payload.size() < 65536) {
        out.append(char(maskBit | 126));
        char length[2];
        qToBigEndian<quint16>(quint16(payload.size()), length);
        out.append(length, 2);
    } else {
        out.append(char(maskBit | 127));
        char length[8];
        qToBigEndian<quint64>(quint64(payload.size()), length);
        out.append(length, 8);
    }
    if (!masked)
        return out + payload;
    // A masked frame uses this fixed key, XORed over the payload four bytes in turn.
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    out.append(mask, 4);
    QByteArray body = payload;
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(body[i] ^ mask[i % 4]);
    return out + body;
}
