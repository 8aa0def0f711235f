#pragma once
// One hostile client on a raw TCP connection: sends what its kind says, as fast or as
// slowly as it says, and reads what comes back: an HTTP status (with its body or not), a
// WebSocket close code, the connection closed without an answer, or nothing at all.

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

class RawAttempt : public QObject {
    Q_OBJECT
public:
    // `timeoutMs` 0: no answer is awaited (an idle connection, held until abort()).
    RawAttempt(quint16 port, int timeoutMs, QObject *parent);

    // What to do once connected.
    void onConnected(std::function<void(RawAttempt &)> start) { m_start = std::move(start); }
    void send(const QByteArray &bytes);
    // One byte every `intervalMs`.
    void trickle(const QByteArray &bytes, int intervalMs);
    // `total` bytes made by `piece(offset)`, written as fast as the connection takes them.
    void stream(qint64 total, std::function<QByteArray(qint64 offset)> piece);
    // Closes from this side after `ms`: a request cut short.
    void cutAfter(int ms);
    // Reads a 101 answer as the start of a WebSocket, then runs `then`.
    void expectUpgrade(std::function<void(RawAttempt &)> then) { m_afterUpgrade = std::move(then); }
    // Ends the attempt now; an idle one reports whether it was still open.
    void abort();

    QString outcome() const { return m_outcome; }
    qint64 sentBytes() const { return m_sent; }

    // A client WebSocket frame (masked unless told otherwise).
    static QByteArray frame(int opcode, const QByteArray &payload, bool masked = true, int reservedBits = 0);

signals:
    void finished();

private:
    void readAnswer();
    void readFrames();
    void writeMore();
    void end(const QString &outcome);

    QTcpSocket m_socket;
    QTimer m_timeout;
    std::function<void(RawAttempt &)> m_start;
    std::function<void(RawAttempt &)> m_afterUpgrade;
    QByteArray m_in;
    QString m_outcome;
    bool m_idle = false;
    bool m_cutByClient = false;
    bool m_upgraded = false;
    qint64 m_sent = 0;
    qint64 m_streamTotal = 0;
    qint64 m_streamed = 0;
    std::function<QByteArray(qint64)> m_piece;
};
